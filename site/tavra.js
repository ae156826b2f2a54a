// The day's two texts, as the program's boxes show them: for the visitor's
// local date, or for the day that "?datum=" names, read exactly as the
// program reads the date on its command line. The years come from the
// section's data-rocniky (newest first); a day's texts from
// texty/YEAR-MM.json, the texts of one month, one pair a day. The
// program's table has 31 places a month, and a day the calendar lacks takes
// the place it falls on. The section and its room are in the page already;
// this only fills them in. It runs as soon as the section is read, before
// anything below it is laid out: a notice that needs less room than the
// texts takes its place without moving anything.
"use strict";
(function () {
  var weekdays = ["Neděle", "Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota"];
  var months = ["ledna", "února", "března", "dubna", "května", "června", "července", "srpna",
    "září", "října", "listopadu", "prosince"];
  var NONE = 255;
  // Characters that turn the direction of text: invisible, and no part of
  // any date.
  var DIRECTION = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/;
  var NBSP = "\u00a0";

  function element(name, className, text) {
    var node = document.createElement(name);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function link(address, text) {
    var node = element("a", "", text);
    node.href = address;
    return node;
  }

  // The words of a command line: split at blanks, tabs and carriage
  // returns, a word that opens with a quote running to the next such
  // quote; each cut to 254 characters. "@..." and "+" name the boxes'
  // owner and the one-box mode there, so they are no date words.
  function dateWords(typed) {
    var words = [], at = 0;
    for (;;) {
      while (at < typed.length && " \t\r".indexOf(typed.charAt(at)) >= 0) at++;
      if (at >= typed.length) break;
      var first = typed.charAt(at), end;
      if (first === "\"" || first === "'") {
        at++;
        end = typed.indexOf(first, at);
      } else {
        end = at;
        while (end < typed.length && " \t\r".indexOf(typed.charAt(end)) < 0) end++;
      }
      if (end < 0) end = typed.length;
      words.push(typed.slice(at, end).slice(0, 254));
      at = end + 1;
    }
    return words.filter(function (word) { return word.charAt(0) !== "@" && word !== "+"; });
  }

  // A number at the front of reader.text, as the program reads it: its
  // digits (no sign, no blank before them) modulo 65536, or NONE; a run of
  // 255 digits or more is none. The blanks and full stops after it are
  // passed over, but never the text's last character. "over" tells that
  // the digits wrote more than 65535.
  function readNumber(reader) {
    var text = reader.text, digits = 0, value = 0, over = false;
    while (digits < text.length && text.charAt(digits) >= "0" && text.charAt(digits) <= "9") {
      if (digits === 254) return { value: NONE, over: false };
      value = value * 10 + (text.charCodeAt(digits) - 48);
      if (value > 65535) {
        over = true;
        value %= 65536;
      }
      digits++;
    }
    if (digits === 0) return { value: NONE, over: false };
    var position = digits;
    while (position + 1 < text.length && " .".indexOf(text.charAt(position)) >= 0) position++;
    reader.text = text.slice(position);
    return { value: value, over: over };
  }

  // Day, month and year from the front of the text; a missing month or
  // year is the default one, two-digit years as the program has them
  // (0-90 are 2000-2090, 91-99 are 1991-1999). A year written past 65535
  // makes it no date at all.
  function readDate(text, defaultMonth, defaultYear) {
    var reader = { text: text };
    var day = readNumber(reader).value % 256;
    var month = readNumber(reader).value % 256;
    var year = readNumber(reader);
    if (year.over) return { day: NONE, month: defaultMonth, year: defaultYear };
    var date = { day: day, month: month === NONE ? defaultMonth : month,
      year: year.value === NONE ? defaultYear : year.value };
    if (date.year <= 90) date.year += 2000;
    if (date.year <= 99) date.year += 1900;
    return date;
  }

  // What is typed, for a notice: no control or direction characters, at
  // most 40 characters.
  function shown(typed) {
    var characters = Array.from(typed.replace(/[\p{Cc}\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/gu, ""));
    return characters.length > 40 ? characters.slice(0, 40).join("") + "…" : characters.join("");
  }

  function isLeap(year) {
    return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  }

  function inCalendar(day, month, year) {
    return month >= 1 && month <= 12 && day >= 1 && day <= monthLength(month, year);
  }

  function longDate(day, month, year) {
    var date = new Date(Date.UTC(2000, 0, 1));
    date.setUTCFullYear(year, month - 1, day);
    return weekdays[date.getUTCDay()] + " " + day + ". " + months[month - 1] + " " + year;
  }

  function monthLength(month, year) {
    return [31, isLeap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
  }

  // "2005, 2008 a 2010"
  function listed(items) {
    return items.length < 2 ? items.join("") :
      items.slice(0, -1).join(", ") + " a" + NBSP + items[items.length - 1];
  }

  // The day nearest to the one asked for that the site has texts for: the
  // same day of the nearest year that has an edition (the newer of two as
  // near), moved back to the month's last day where that year's month is
  // shorter, and the first of January for a day outside the calendar.
  function nearestDay(asked, editions) {
    var year = editions.slice().sort(function (a, b) {
      return Math.abs(a - asked.year) - Math.abs(b - asked.year) || b - a;
    })[0];
    if (asked.month < 1 || asked.month > 12 || asked.day < 1) return { day: 1, month: 1, year: year };
    return { day: Math.min(asked.day, monthLength(asked.month, year)), month: asked.month, year: year };
  }

  // The day asked for: {day, month, year, typed} or {error}.
  function askedDay(typed, now) {
    var today = { day: now.getDate(), month: now.getMonth() + 1, year: now.getFullYear(), typed: false };
    if (typed === null) return today;
    var words = dateWords(typed);
    if (!words.length) return today;
    // The program reads no such character as part of a date either; said
    // so, since the date looks sound without them.
    if (DIRECTION.test(typed)) {
      return { error: "Datum „" + shown(typed) + "“ nelze přečíst: jsou v" + NBSP + "něm skryté " +
        "znaky, které řídí směr písma (bývají v" + NBSP + "textu zkopírovaném odjinud). Napište " +
        "datum znovu, například 24.12.2005." };
    }
    var date = readDate(words.join(" ").slice(0, 255), today.month, today.year);
    if (date.day === NONE) {
      return { error: "Datum „" + shown(typed) + "“ nelze přečíst. Napište ho například jako " +
        "24.12.2005, 24.12.05, 24.12. nebo jen 24." };
    }
    return { day: date.day, month: date.month, year: date.year, typed: true };
  }

  // A box: its caption, then its text, the reference at its end set apart
  // as a citation; the paragraph's text is the box's text exactly.
  function box(caption, text) {
    var frame = element("div", "okenko");
    frame.appendChild(element("h3", "", caption));
    var paragraph = element("p", "text");
    var at = text.lastIndexOf(" (");
    if (at > 0 && text.charAt(text.length - 1) === ")") {
      paragraph.appendChild(document.createTextNode(text.slice(0, at + 1)));
      paragraph.appendChild(element("cite", "", text.slice(at + 1)));
    } else {
      paragraph.textContent = text;
    }
    frame.appendChild(paragraph);
    return frame;
  }

  // A notice: its text, or its pieces, text and links.
  function notice(text) {
    var node = element("p", "oznameni");
    (Array.isArray(text) ? text : [text]).forEach(function (piece) {
      node.appendChild(typeof piece === "string" ? document.createTextNode(piece) : piece);
    });
    return node;
  }

  // A year no edition here holds, as the program answers it: it has not
  // the texts of that year, and offers this page, where the editions are.
  function noEdition(asked, editions) {
    if (!editions.length) {
      return notice("Hesla na rok " + asked.year + " tu nejsou: na této stránce zatím není žádný ročník.");
    }
    var near = nearestDay(asked, editions);
    var ascending = editions.slice().sort(function (a, b) { return a - b; });
    return notice(["Hesla na rok " + asked.year + " tu nejsou: ročníky na této stránce mají hesla " +
      (ascending.length > 1 ? "na roky " : "na rok ") + listed(ascending) + ". Nejnovější je ",
      link("#download", "ročník" + NBSP + editions[0]),
      ", ke stažení níže. Nejbližší den, pro který tu hesla jsou: ",
      link("?datum=" + near.day + "." + near.month + "." + near.year + "#hesla",
        near.day + "." + NBSP + months[near.month - 1] + " " + near.year), "."]);
  }

  var section = document.getElementById("hesla");
  var dateLine = document.getElementById("hesla-den");
  var body = document.getElementById("hesla-obsah");
  if (!section || !dateLine || !body) return;
  var editions = (section.getAttribute("data-rocniky") || "").split(" ").filter(Boolean).map(Number)
    .sort(function (a, b) { return b - a; });
  var typed = new URLSearchParams(location.search).get("datum");
  var field = document.getElementById("datum");
  if (field && typed !== null) field.value = typed;

  // data-hotovo marks the section done, for whoever waits for it.
  function done(nodes) {
    nodes.forEach(function (node) { body.appendChild(node); });
    section.setAttribute("data-hotovo", "");
  }
  // A notice in place of the texts, known before any of them is fetched:
  // it needs no room of theirs (data-oznameni).
  function instead(node) {
    section.setAttribute("data-oznameni", "");
    done([node]);
  }

  var asked = askedDay(typed, new Date());
  if (asked.error) {
    instead(notice(asked.error));
    return;
  }
  var real = inCalendar(asked.day, asked.month, asked.year);
  var written = asked.day + "." + asked.month + "." + asked.year;
  dateLine.textContent = real ? longDate(asked.day, asked.month, asked.year) : written;
  if (editions.indexOf(asked.year) < 0) {
    instead(noEdition(asked, editions));
    return;
  }
  // As the program's captions: the year only when a date was given.
  var caption = "Tavra " + asked.day + "." + asked.month + "." + (asked.typed ? asked.year : "");
  function show(pair, before) {
    done(before.concat([box(caption + " SZ", pair[0]), box(caption + " NZ", pair[1])]));
  }
  // The table's place of the day: 31 a month, so a day the calendar lacks
  // takes the place it falls on (32.1. that of 1.2., 0.4. that of 31.3.);
  // a place outside the year has empty texts.
  var place = (asked.month - 1) * 31 + (asked.day - 1);
  if (place < 0 || place > 371) {
    show(["", ""], [notice("Den " + written + " v" + NBSP + "kalendáři není a" + NBSP + "program pro něj " +
      "ukáže prázdná okénka, stejně jako tady.")]);
    return;
  }
  var month = Math.floor(place / 31) + 1, index = place % 31;
  fetch("texty/" + asked.year + "-" + (month < 10 ? "0" : "") + month + ".json").then(function (response) {
    if (!response.ok) throw new Error(response.status);
    return response.json();
  }).then(function (texts) {
    if (!Array.isArray(texts)) throw new Error("no month of texts");
    // A month's file may end at the month's last day: the places after it
    // are empty.
    var pair = index < texts.length ? texts[index] : ["", ""];
    if (!Array.isArray(pair) || typeof pair[0] !== "string" || typeof pair[1] !== "string") {
      throw new Error("no texts for the day");
    }
    var before = [];
    if (!real && !pair[0] && !pair[1]) {
      before.push(notice("Den " + written + " v" + NBSP + "kalendáři není a" + NBSP + "program pro " +
        "něj ukáže prázdná okénka, stejně jako tady."));
    } else if (!real) {
      before.push(notice("Den " + written + " v" + NBSP + "kalendáři není. Program pro něj ukáže hesla " +
        (index + 1) + "." + NBSP + months[month - 1] + ", stejně jako tady."));
    }
    show(pair, before);
  }).catch(function () {
    done([notice("Hesla na rok " + asked.year + " se nepodařilo načíst.")]);
  });
})();
