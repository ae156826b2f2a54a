#include "console_options.h"

#include "console_linux_text.h"
#include "console_terminal.h"

OptionReading ReadOptions(int argc, const char* const* argv) {
  OptionReading reading;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.empty() || word[0] != '-') continue;
    if (word == "--") {
      reading.EndOfOptions = i;
      return reading;
    }
    if (word == "-h" || word == "--help") {
      reading.Action = OptionAction::Usage;
    } else if (word == "--version") {
      reading.Action = OptionAction::Version;
    } else {
      reading.Action = OptionAction::Unknown;
      reading.Word = word;
    }
    return reading;
  }
  return reading;
}

std::string UsageText(const EditionIdentity& edition) {
  const std::string name(edition.Name);
  const std::string year = std::to_string(edition.Year);
  return "Použití: " + name + " [DATUM] [+]\n" + "Ukáže hesla dne z roku " + year +
         " a připomínky z diáře DIAR.TXT v aktuální složce.\n"
         "Pro jiný rok spustí ročník toho roku ze své složky; není-li tam, nabídne stránku\n"
         "programu.\n"
         "\n"
         "  DATUM        den, měsíc a rok: 24.12." +
         year +
         ", 24.12. nebo 24 (bez něj dnešek)\n"
         "  +            obě hesla v jednom okénku\n"
         "  -h, --help   vypíše tento návod\n"
         "  --version    vypíše verzi\n"
         "  --           konec voleb: i slovo s - na začátku je pak parametr\n"
         "\n"
         "Při přihlášení, bez čekání na klávesy, řádek v ~/.profile:\n"
         "  case $- in *i*) " +
         name + " </dev/null ;; esac\n";
}

std::string VersionText(const EditionIdentity& edition) {
  return std::string(edition.Name) + " (Korvana " + std::to_string(edition.Year) + ") " +
         std::string(edition.ProductVersion) + ", soubor " + std::string(edition.FileVersion) +
         "\n";
}

std::string UnknownOptionText(const EditionIdentity& edition, std::string_view word) {
  const std::string name(edition.Name);
  return name + ": neznámý přepínač „" + TerminalCaption(WordFromLinux(word)) + "“\n" +
         "Návod ukáže: " + name + " --help\n";
}
