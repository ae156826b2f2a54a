// The day's two texts, as the program's boxes show them: for the visitor's
// local date, or for the day that "?datum=D.M.YYYY" names. The years come
// from the download table; each year's texts from texty/YEAR.json.
"use strict";
(function () {
  var days = ["neděli", "pondělí", "úterý", "středu", "čtvrtek", "pátek", "sobotu"];
  var months = ["ledna", "února", "března", "dubna", "května", "června", "července", "srpna",
    "září", "října", "listopadu", "prosince"];

  function element(name, className, text) {
    var node = document.createElement(name);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // The day asked for: {day, month, year, typed} or {error}.
  function askedDay() {
    var typed = new URLSearchParams(location.search).get("datum");
    if (typed === null) {
      var now = new Date();
      return { day: now.getDate(), month: now.getMonth() + 1, year: now.getFullYear(), typed: false };
    }
    var parts = /^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})\s*$/.exec(typed);
    if (!parts) return { error: "Datum „" + typed + "“ neumím přečíst. Pište ho jako den.měsíc.rok, například ?datum=24.12.2005." };
    var day = +parts[1], month = +parts[2], year = +parts[3];
    var date = new Date(2000, month - 1, day);
    date.setFullYear(year);
    if (month < 1 || month > 12 || date.getMonth() !== month - 1 || date.getDate() !== day) {
      return { error: "Den " + day + "." + month + "." + year + " v kalendáři není." };
    }
    return { day: day, month: month, year: year, typed: true };
  }

  function weekday(asked) {
    var date = new Date(2000, asked.month - 1, asked.day);
    date.setFullYear(asked.year);
    return days[date.getDay()];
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

  function notice(text) {
    return element("p", "oznameni", text);
  }

  function otherDayForm(asked) {
    var form = element("form", "jiny-den");
    form.method = "get";
    form.action = "tavra.htm";
    var label = element("label", "", "Jiný den:");
    label.htmlFor = "datum";
    var input = element("input");
    input.id = "datum";
    input.name = "datum";
    input.placeholder = "24.12.2005";
    input.inputMode = "decimal";
    if (asked.typed) input.value = asked.day + "." + asked.month + "." + asked.year;
    form.appendChild(label);
    form.appendChild(input);
    form.appendChild(document.createTextNode(" "));
    form.appendChild(element("button", "", "Ukázat"));
    return form;
  }

  var years = {};
  document.querySelectorAll("#download tr[data-rok]").forEach(function (row) {
    years[row.getAttribute("data-rok")] = true;
  });

  var section = element("section");
  section.id = "hesla";
  section.setAttribute("aria-labelledby", "hesla-nadpis");
  var heading = element("h2", "", "Hesla dne");
  heading.id = "hesla-nadpis";
  section.appendChild(heading);
  var body = element("div", "hesla-obsah");
  body.setAttribute("aria-live", "polite");
  section.appendChild(body);

  // data-hotovo marks the section done, for whoever waits for it.
  var asked = askedDay();
  if (asked.error) {
    body.appendChild(notice(asked.error));
    section.setAttribute("data-hotovo", "");
  } else {
    heading.textContent = "Hesla na " + weekday(asked) + " " + asked.day + ". " +
      months[asked.month - 1] + " " + asked.year;
    if (!years[String(asked.year)]) {
      body.appendChild(notice("Pro rok " + asked.year + " tu hesla nejsou: žádný ročník programu na této stránce je nemá."));
      section.setAttribute("data-hotovo", "");
    } else {
      fetch("texty/" + asked.year + ".json").then(function (response) {
        if (!response.ok) throw new Error(response.status);
        return response.json();
      }).then(function (data) {
        var pair = data.months[asked.month - 1][asked.day - 1];
        // As the program's captions: the year only when the date was given.
        var caption = "Tavra " + asked.day + "." + asked.month + "." + (asked.typed ? asked.year : "");
        body.appendChild(box(caption + " SZ", pair[0]));
        body.appendChild(box(caption + " NZ", pair[1]));
        section.setAttribute("data-hotovo", "");
      }).catch(function () {
        body.appendChild(notice("Hesla roku " + asked.year + " se nepodařilo načíst."));
        section.setAttribute("data-hotovo", "");
      });
    }
  }
  section.appendChild(otherDayForm(asked.error ? { typed: false } : asked));
  var about = document.getElementById("o-programu");
  about.parentNode.insertBefore(section, about.nextSibling);
})();
