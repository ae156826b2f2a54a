# shellcheck shell=bash
# The site's web host for the tests: Debian's nginx with the shipped
# configuration (deploy/nginx), unprivileged, on 127.0.0.1 only, with its
# own prefix, pid and logs. Sourced by site_test.sh:
#
#   web_server_start DIR WWW LOG   starts it on WWW; sets
#       web_host      127.0.0.1:PORT, the site over plain http, as a host
#                     without a certificate serves it
#       tls_port      the same site over https, as the shipped site file
#                     serves it, with a throwaway certificate (DIR/tls.pem)
#       redirect_host 127.0.0.1:PORT, the shipped http:// block that sends
#                     every request on to https://127.0.0.1/
#     LOG gets a line per request: METHOD PATH HOST-HEADER STATUS.
#   web_server_stop                stops it again

web_server_pid=
# shellcheck disable=SC2034 # set for the script that sources this
web_host='' tls_port='' redirect_host=''

# Three ports free now; nginx may still lose one to another program, and
# is then started again on others.
free_ports() {
  python3 -c '
import socket
held = [socket.socket() for _ in range(3)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))'
}

# The shipped site file with only what ties it to a real host replaced;
# each replacement must have found its line, or the test would run a file
# other than the one shipped.
web_server_site_file() {  # web_server_site_file SHIPPED DIR HTTPS_PORT HTTP_PORT WWW
  local shipped=$1 dir=$2 https_port=$3 http_port=$4 www=$5 pattern
  for pattern in '^    listen 80;$' '^    listen 443 ssl http2;$' '^    listen \[::\]' \
    '^    server_name korvana.example;$' '^    ssl_certificate ' '^    ssl_certificate_key ' \
    '^    root /var/www/korvana;$'; do
    grep -q -- "$pattern" "$shipped" || {
      echo "web_server: $shipped has no line $pattern" >&2
      return 1
    }
  done
  sed -e "s|^    listen 80;\$|    listen 127.0.0.1:$http_port;|" \
    -e "s|^    listen 443 ssl http2;\$|    listen 127.0.0.1:$https_port ssl http2;|" \
    -e '/^    listen \[::\]/d' \
    -e 's|^    server_name korvana.example;$|    server_name 127.0.0.1;|' \
    -e "s|^    ssl_certificate .*|    ssl_certificate \"$dir/tls.pem\";|" \
    -e "s|^    ssl_certificate_key .*|    ssl_certificate_key \"$dir/tls.key\";|" \
    -e "s|^    root /var/www/korvana;\$|    root \"$www\";|" "$shipped"
}

web_server_start() {  # web_server_start DIR WWW LOG
  local dir=$1 www=$2 log=$3 deploy ports attempt
  deploy=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../deploy/nginx" && pwd)
  mkdir -p "$dir/temp"
  ln -sfn "$deploy/snippets" "$dir/snippets"
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -keyout "$dir/tls.key" -out "$dir/tls.pem" 2>/dev/null
  : >"$log"
  for attempt in 1 2 3 4 5; do
    read -r -a ports <<<"$(free_ports)"
    # shellcheck disable=SC2034 # set for the script that sources this
    web_host=127.0.0.1:${ports[0]} tls_port=${ports[1]} redirect_host=127.0.0.1:${ports[2]}
    web_server_site_file "$deploy/sites-available/korvana" "$dir" "${ports[1]}" "${ports[2]}" \
      "$www" >"$dir/korvana" || return 1
    # Workers run as the master's user; as root, that of the site's files.
    {
      echo "daemon off;"
      [[ $(id -u) -ne 0 ]] || echo "user $(stat -c %U "$www");"
      echo "worker_processes 1;"
      echo "pid \"$dir/nginx.pid\";"
      echo "error_log \"$dir/error.log\" notice;"
      echo "events { worker_connections 64; }"
      echo "http {"
      echo "  include /etc/nginx/mime.types;"
      echo "  default_type application/octet-stream;"
      echo "  sendfile on;"
      local temp
      for temp in client_body proxy fastcgi uwsgi scgi; do
        echo "  ${temp}_temp_path \"$dir/temp/$temp\";"
      done
      echo "  log_format requests '\$request_method \$request_uri \$http_host \$status';"
      echo "  access_log \"$log\" requests;"
      echo "  server {"
      echo "    listen $web_host;"
      echo "    server_name 127.0.0.1;"
      echo "    root \"$www\";"
      echo "    include snippets/korvana-site.conf;"
      echo "  }"
      echo "  include korvana;"
      echo "}"
    } >"$dir/nginx.conf"
    : >"$dir/error.log"
    nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
    web_server_pid=$!
    local _
    for _ in $(seq 100); do
      kill -0 "$web_server_pid" 2>/dev/null || break
      curl -s -o /dev/null "http://$web_host/" && return 0
      sleep 0.1
    done
    web_server_stop
    grep -q 'Address already in use' "$dir/error.log" || break
    echo "web_server: a port was taken, trying others (attempt $attempt)" >&2
  done
  echo "web_server: nginx did not start:" >&2
  cat "$dir/error.log" >&2
  return 1
}

web_server_stop() {
  [[ -n $web_server_pid ]] || return 0
  kill "$web_server_pid" 2>/dev/null || true
  wait "$web_server_pid" 2>/dev/null || true
  web_server_pid=
}
