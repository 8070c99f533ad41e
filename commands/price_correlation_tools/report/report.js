// SPDX-License-Identifier: MIT
// The report's interactions: hover texts, switches, marked series, sorting and filtering.
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("report-data").textContent);
  const names = data.names;
  const count = names.length;
  const clustered = new Array(count);
  data.order.forEach(function (series, place) { clustered[series] = place; });
  const fileOrder = names.map(function (_, series) { return series; });
  let position = clustered;
  let marked = null;
  const tip = document.getElementById("tip");
  const maps = Array.from(document.querySelectorAll("svg.heatmap"));

  document.querySelectorAll("[data-needs-script]").forEach(function (element) {
    element.hidden = false;
  });

  function showTip(text, event) {
    tip.textContent = text;
    tip.hidden = false;
    const x = event.pageX + 14, y = event.pageY + 14;
    const room = document.documentElement.clientWidth + window.scrollX - tip.offsetWidth - 8;
    tip.style.left = Math.max(0, Math.min(x, room)) + "px";
    tip.style.top = y + "px";
  }

  function hideTip() {
    tip.hidden = true;
  }

  // Once the script runs, its tip shows the pictures' titles instead of the browser:
  // each title's text is kept for its element, and the title dropped.
  const tips = new Map();
  function dropTitles(selector) {
    document.querySelectorAll(selector).forEach(function (title) {
      tips.set(title.parentNode, title.textContent);
      title.remove();
    });
  }
  dropTitles("svg.heatmap rect.cell > title");
  dropTitles("svg.tree .link > title, svg.planar .link > title");

  function placeMaps() {
    maps.forEach(function (svg) {
      const left = Number(svg.dataset.left), top = Number(svg.dataset.top);
      const cell = Number(svg.dataset.cell), gap = Number(svg.dataset.gap);
      svg.querySelectorAll("rect.strip-row").forEach(function (rect) {
        rect.setAttribute("y", top + position[rect.dataset.s] * cell);
      });
      svg.querySelectorAll("rect.strip-column").forEach(function (rect) {
        rect.setAttribute("x", left + position[rect.dataset.s] * cell);
      });
      svg.querySelectorAll("rect.cell").forEach(function (rect) {
        rect.setAttribute("x", left + position[rect.dataset.c] * cell);
        rect.setAttribute("y", top + position[rect.dataset.r] * cell);
      });
      svg.querySelectorAll("text.cell-text").forEach(function (text) {
        text.setAttribute("x", left + (position[text.dataset.c] + 0.5) * cell);
        text.setAttribute("y", top + (position[text.dataset.r] + 0.5) * cell + 3);
      });
      svg.querySelectorAll("text.row-name").forEach(function (text) {
        text.setAttribute("y", top + (position[text.dataset.s] + 0.5) * cell + 4);
      });
      svg.querySelectorAll("text.column-name").forEach(function (text) {
        const x = left + (position[text.dataset.s] + 0.5) * cell + 4;
        text.setAttribute("transform", "translate(" + x + " " + (top - gap) + ") rotate(-90)");
      });
      redrawCells(svg);
      svg.classList.toggle("file-order", position === fileOrder);
      const row = svg.querySelector(".mark-row"), column = svg.querySelector(".mark-column");
      svg.classList.toggle("marked", marked !== null);
      if (marked !== null) {
        row.setAttribute("y", top + position[marked] * cell);
        column.setAttribute("x", left + position[marked] * cell);
      }
      svg.querySelectorAll("text.name").forEach(function (text) {
        text.classList.toggle("chosen", Number(text.dataset.s) === marked);
      });
    });
  }

  // Heatmaps of many series are one image, a pixel a cell, drawn in the clustered
  // order: another order is the same pixels moved, drawn again on a canvas.
  const clusteredImages = new Map();
  function redrawCells(svg) {
    const image = svg.querySelector("image.cells-image");
    if (!image) return;
    if (!clusteredImages.has(image)) clusteredImages.set(image, image.getAttribute("href"));
    const wanted = position;
    if (wanted === clustered) {
      image.setAttribute("href", clusteredImages.get(image));
      return;
    }
    const source = new Image();
    source.onload = function () {
      if (position !== wanted) return;
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = count;
      const context = canvas.getContext("2d");
      context.drawImage(source, 0, 0);
      const from = context.getImageData(0, 0, count, count).data;
      const moved = context.createImageData(count, count);
      for (let r = 0; r < count; r += 1) {
        for (let c = 0; c < count; c += 1) {
          const at = (clustered[r] * count + clustered[c]) * 4;
          const to = (wanted[r] * count + wanted[c]) * 4;
          for (let k = 0; k < 4; k += 1) moved.data[to + k] = from[at + k];
        }
      }
      context.putImageData(moved, 0, 0);
      image.setAttribute("href", canvas.toDataURL("image/png"));
    };
    source.src = clusteredImages.get(image);
  }

  // The texts of each cell a <= b, row by row, where the page carries them.
  const texts = data.rho ? { rho: data.rho.split(" "), d: data.d.split(" ") } : null;
  function cellText(key, a, b) {
    const low = Math.min(a, b), high = Math.max(a, b);
    return texts[key][low * count - low * (low - 1) / 2 + (high - low)];
  }
  function isolate(name) {
    return "\u2068" + name + "\u2069";
  }
  // The hover text of the pair a-b, as the pictures' titles write it.
  function pairText(a, b) {
    const rho = cellText("rho", a, b), d = cellText("d", a, b);
    const notFinite = [rho, d].filter(function (text) {
      return !Number.isFinite(Number(text));
    });
    return isolate(names[a]) + " with " + isolate(names[b]) + "\nρ " + rho + ", d " + d +
      (notFinite.length ? "\n(" + notFinite.join(", ") + ": not finite)" : "");
  }
  // The pair under the pointer on a heatmap's image, or null off its cells.
  function imagePair(svg, event) {
    const point = new DOMPoint(event.clientX, event.clientY)
      .matrixTransform(svg.getScreenCTM().inverse());
    const cell = Number(svg.dataset.cell);
    const row = Math.floor((point.y - Number(svg.dataset.top)) / cell);
    const column = Math.floor((point.x - Number(svg.dataset.left)) / cell);
    if (row < 0 || column < 0 || row >= count || column >= count) return null;
    const atPlace = position === clustered ? data.order : fileOrder;
    return [atPlace[row], atPlace[column]];
  }

  const select = document.getElementById("mark-series");
  function mark(series) {
    marked = series;
    select.value = series === null ? "" : String(series);
    placeMaps();
  }
  select.addEventListener("change", function () {
    mark(select.value === "" ? null : Number(select.value));
  });
  document.querySelectorAll("input[name=order]").forEach(function (input) {
    input.addEventListener("change", function () {
      position = input.value === "file" ? fileOrder : clustered;
      placeMaps();
    });
  });

  // A browser that restores the controls on reload restores what they show too.
  const restored = document.querySelector("input[name=order]:checked");
  if (restored && restored.value === "file") position = fileOrder;
  if (select.value !== "") marked = Number(select.value);
  if (position !== clustered || marked !== null) placeMaps();

  maps.forEach(function (svg) {
    svg.addEventListener("mouseover", function (event) {
      const rect = event.target.closest("rect.cell");
      if (rect) showTip(tips.get(rect), event);
    });
    svg.addEventListener("mousemove", function (event) {
      if (event.target.closest("image.cells-image")) {
        const pair = imagePair(svg, event);
        if (pair) showTip(pairText(pair[0], pair[1]), event);
        else hideTip();
      } else if (!tip.hidden && event.target.closest("rect.cell")) {
        showTip(tip.textContent, event);
      }
    });
    svg.addEventListener("mouseleave", hideTip);
    svg.addEventListener("click", function (event) {
      const name = event.target.closest("text.name");
      if (name) {
        const series = Number(name.dataset.s);
        mark(marked === series ? null : series);
      }
    });
  });

  document.querySelectorAll("svg.tree, svg.planar").forEach(function (graph) {
    graph.addEventListener("mouseover", function (event) {
      const link = event.target.closest(".link");
      if (link) showTip(tips.get(link), event);
    });
    graph.addEventListener("mouseleave", hideTip);
  });

  // A browser that cannot print a closed list open gets the lists opened for print.
  const closed = [];
  window.addEventListener("beforeprint", function () {
    document.querySelectorAll("details:not([open])").forEach(function (details) {
      details.open = true;
      closed.push(details);
    });
  });
  window.addEventListener("afterprint", function () {
    closed.splice(0).forEach(function (details) { details.open = false; });
  });

  // The table of pairs: sorting by rho or d, strongest first, and filtering by name.
  const table = document.getElementById("pairs");
  const body = table.tBodies[0];
  const rows = Array.from(body.rows);
  const filter = document.getElementById("pair-filter");
  const shown = document.getElementById("pair-count");
  let sorted = { key: null, strongestFirst: true };

  // nan, inf and -inf are no numbers to JavaScript: they sort last.
  function value(text) {
    return Number(text);
  }

  function sortBy(key) {
    sorted = { key: key, strongestFirst: sorted.key === key ? !sorted.strongestFirst : true };
    // A strong pair has a high rho and a small d.
    const sign = (key === "rho" ? -1 : 1) * (sorted.strongestFirst ? 1 : -1);
    const keyed = rows.map(function (row, index) {
      return { row: row, index: index, value: value(row.querySelector("td." + key).textContent) };
    });
    keyed.sort(function (first, second) {
      const a = first.value, b = second.value;
      if (Number.isNaN(a) !== Number.isNaN(b)) return Number.isNaN(a) ? 1 : -1;
      if (!Number.isNaN(a) && a !== b) return sign * (a < b ? -1 : 1);
      return first.index - second.index;
    });
    keyed.forEach(function (entry) { body.appendChild(entry.row); });
    table.querySelectorAll("button.sort").forEach(function (button) {
      const heading = button.parentElement;
      if (button.dataset.key !== key) {
        heading.setAttribute("aria-sort", "none");
      } else {
        const descending = (key === "rho") === sorted.strongestFirst;
        heading.setAttribute("aria-sort", descending ? "descending" : "ascending");
      }
    });
  }
  table.querySelectorAll("button.sort").forEach(function (button) {
    button.addEventListener("click", function () { sortBy(button.dataset.key); });
  });

  // A word of the filter finds a series by its whole number, or by a word of its name:
  // a number the whole word, other words its start. A pair stays when each word finds
  // one of its two series, so that two names find their pair.
  const nameWords = names.map(function (name) {
    return name.toLowerCase().split(/\s+/).filter(Boolean);
  });
  function finds(word, series) {
    if (word === String(series + 1)) return true;
    const number = /^[0-9]+$/.test(word);
    return nameWords[series].some(function (part) {
      return number ? part === word : part.startsWith(word);
    });
  }

  function applyFilter() {
    const words = filter.value.trim().toLowerCase().split(/\s+/).filter(Boolean);
    let visible = 0;
    rows.forEach(function (row) {
      const a = Number(row.dataset.a), b = Number(row.dataset.b);
      const keep = words.every(function (word) { return finds(word, a) || finds(word, b); });
      row.hidden = !keep;
      if (keep) visible += 1;
    });
    shown.textContent = "Showing " + visible + " of " + rows.length + " pairs.";
  }
  filter.addEventListener("input", applyFilter);
  applyFilter();

  // Saving: a picture as a standalone SVG with the page's style inside it, and the pairs
  // as CSV, in the order and with the filter the table has now.
  function save(name, type, text) {
    const link = document.createElement("a");
    link.download = name;
    link.href = URL.createObjectURL(new Blob([text], { type: type }));
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  function svgText(id) {
    // The copy keeps its SVG namespace, which the serializer writes out.
    const copy = document.getElementById(id).cloneNode(true);
    const style = document.createElementNS(copy.namespaceURI, "style");
    style.textContent = document.querySelector("head style").textContent;
    copy.insertBefore(style, copy.firstChild);
    return new XMLSerializer().serializeToString(copy) + "\n";
  }

  function csvField(text) {
    return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
  }

  // Where the table holds only some pairs, the CSV holds every pair the filter keeps,
  // in file order.
  function allPairsCsv() {
    const words = filter.value.trim().toLowerCase().split(/\s+/).filter(Boolean);
    const lines = [["a", "series a", "b", "series b", "rho", "d"].join(",")];
    for (let a = 0; a < count; a += 1) {
      for (let b = a + 1; b < count; b += 1) {
        if (!words.every(function (word) { return finds(word, a) || finds(word, b); })) continue;
        lines.push([String(a + 1), names[a], String(b + 1), names[b],
                    cellText("rho", a, b), cellText("d", a, b)].map(csvField).join(","));
      }
    }
    return lines.join("\r\n") + "\r\n";
  }

  function pairsCsv() {
    if (texts && rows.length < count * (count - 1) / 2) return allPairsCsv();
    const lines = [["a", "series a", "b", "series b", "rho", "d"].join(",")];
    Array.from(body.rows).forEach(function (row) {
      if (row.hidden) return;
      const a = Number(row.dataset.a), b = Number(row.dataset.b);
      lines.push([String(a + 1), names[a], String(b + 1), names[b],
                  row.querySelector("td.rho").textContent,
                  row.querySelector("td.d").textContent].map(csvField).join(","));
    });
    return lines.join("\r\n") + "\r\n";
  }

  document.querySelectorAll("button.save").forEach(function (button) {
    button.addEventListener("click", function () {
      if (button.dataset.svg) {
        save(button.dataset.svg + ".svg", "image/svg+xml", svgText(button.dataset.svg));
      } else {
        save("pairs.csv", "text/csv", pairsCsv());
      }
    });
  });
}());
