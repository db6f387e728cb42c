// The board console: items, live sensor charts, profiles, firmware update and counters, over the
// server's JSON API on the same origin. No library, no build step; charts are drawn on <canvas>.
"use strict";

(function () {
  // ---------------------------------------------------------------- small helpers

  function $(id) { return document.getElementById(id); }

  // An element with attributes (properties where the name is one, else attributes) and children.
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (value === null || value === undefined || value === false) continue;
      if (key === "class") node.className = value;
      else if (key === "text") node.textContent = value;
      else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
      else if (key in node && typeof value !== "string") node[key] = value;
      else node.setAttribute(key, value === true ? "" : String(value));
    }
    for (const child of children.flat()) {
      if (child === null || child === undefined || child === false) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  function hex(n, digits) {
    return "0x" + (Number(n) >>> 0).toString(16).toUpperCase().padStart(digits, "0");
  }

  function statusText(status) {
    if (status === null || status === undefined) return "";
    return typeof status === "number" ? hex(status, 2) : String(status);
  }

  // Statuses 0x01 (success) and 0x21 (success, the default value) are the ones an item reads with.
  function statusOk(status) {
    return typeof status !== "number" || (status & ~0x20) === 0x01;
  }

  function showError(message) {
    $("error-text").textContent = message;
    $("errors").hidden = false;
  }

  $("error-dismiss").addEventListener("click", () => { $("errors").hidden = true; });

  // An API error: the server's reason and status code, and the body it answered with.
  class ApiError extends Error {
    constructor(status, body, fallback) {
      super((body && body.error) || fallback);
      this.status = status;
      this.body = body;
    }
  }

  async function readJson(response) {
    const text = await response.text();
    if (!text) return null;
    try { return JSON.parse(text); } catch (e) { return null; }
  }

  // One request; JSON in (unless `body` is a Blob), JSON out. Throws ApiError on an error status.
  async function api(method, path, body) {
    const init = { method, credentials: "same-origin", headers: {} };
    if (body instanceof Blob) {
      init.body = body;
      init.headers["Content-Type"] = "application/octet-stream";
    } else if (body !== undefined) {
      init.body = JSON.stringify(body);
      init.headers["Content-Type"] = "application/json";
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (e) {
      throw new ApiError(0, null, `${method} ${path}: the server does not answer (${e.message})`);
    }
    const json = await readJson(response);
    if (!response.ok) {
      throw new ApiError(response.status, json, `${method} ${path}: ${response.status} ${response.statusText}`);
    }
    return json;
  }

  // Server-sent events from a fetch() response body (EventSource cannot POST): calls onEvent(name,
  // data) for each event as its blank line arrives.
  async function readEvents(response, onEvent) {
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let buffer = "";
    for (;;) {
      const { value, done } = await reader.read();
      if (value) buffer += decoder.decode(value, { stream: true });
      // A CR at a chunk's end may be the first half of a CRLF: it waits for the next chunk.
      const held = !done && buffer.endsWith("\r") ? "\r" : "";
      if (held) buffer = buffer.slice(0, -1);
      buffer = buffer.replace(/\r\n?/g, "\n");
      let end;
      while ((end = buffer.indexOf("\n\n")) >= 0) {
        const block = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        let name = "message";
        const data = [];
        for (const line of block.split("\n")) {
          if (line.startsWith(":")) continue;
          const colon = line.indexOf(":");
          const field = colon < 0 ? line : line.slice(0, colon);
          let rest = colon < 0 ? "" : line.slice(colon + 1);
          if (rest.startsWith(" ")) rest = rest.slice(1);
          if (field === "event") name = rest;
          else if (field === "data") data.push(rest);
        }
        if (data.length) onEvent(name, data.join("\n"));
      }
      buffer += held;
      if (done) return;
    }
  }

  // A table of any JSON value: objects as key/value rows, arrays of objects as rows with columns.
  function jsonTable(value, caption) {
    if (value === null || typeof value !== "object") return el("span", { text: value === null ? "—" : String(value) });
    if (Array.isArray(value)) {
      if (!value.length) return el("span", { class: "muted", text: "none" });
      if (value.every((v) => v && typeof v === "object" && !Array.isArray(v))) {
        const columns = [...new Set(value.flatMap((v) => Object.keys(v)))];
        return el("table", { class: "data" },
          caption ? el("caption", { text: caption }) : null,
          el("thead", {}, el("tr", {}, columns.map((c) => el("th", { scope: "col", text: c })))),
          el("tbody", {}, value.map((row) => el("tr", {}, columns.map((c) => el("td", {}, jsonTable(row[c])))))));
      }
      return el("span", { text: value.map((v) => (typeof v === "object" ? JSON.stringify(v) : String(v))).join(", ") });
    }
    return el("table", { class: "data" },
      caption ? el("caption", { text: caption }) : null,
      el("tbody", {}, Object.entries(value).map(([k, v]) =>
        el("tr", {}, el("th", { scope: "row", text: k }), el("td", {}, jsonTable(v))))));
  }

  // ---------------------------------------------------------------- settings

  const FAMILY_TITLES = {
    cpu: "CPU", dram: "Memory (DRAM)", fan: "Fans", temperature: "Temperatures", voltage: "Voltages",
    power: "Power", boot: "Boot", watchdog: "Watchdog", lighting: "Lighting", system: "System",
  };

  const state = { items: [], rows: new Map(), updating: false };

  function familyTitle(group) {
    if (!group) return "Other";
    return FAMILY_TITLES[group] || group.charAt(0).toUpperCase() + group.slice(1);
  }

  function setMode() {
    return { apply: $("mode-apply").checked, store: $("mode-store").checked };
  }

  function modeText(mode) {
    if (mode.apply && mode.store) return "applied live and stored";
    return mode.apply ? "applied live, not stored" : "stored for the next start";
  }

  function physicalText(record) {
    if (record.physical === null || record.physical === undefined) return "";
    return String(record.physical);
  }

  // The value control of a record: an option list, a slider within the range, or a number field.
  function valueControl(record, labelId, value, onSet) {
    let input;
    const options = Array.isArray(record.options) ? record.options : null;
    if (options && options.length) {
      input = el("select", { "aria-labelledby": labelId },
        // An option without a label is not one the item offers: shown where it is the value, never chosen.
        options.map((label, i) => el("option", { value: String(i), text: label === null ? `(no option ${i})` : label,
          disabled: label === null && i !== value })));
      input.value = String(value);
      return { node: input, read: () => Number(input.value) };
    }
    if (record.range) {
      input = el("input", { type: "range", min: record.range.min, max: record.range.max, step: 1,
        value, "aria-labelledby": labelId });
      input.value = String(value);
      const shown = el("output", { class: "pending", text: String(value) });
      input.addEventListener("input", () => { shown.textContent = input.value; });
      input.addEventListener("keydown", (e) => { if (e.key === "Enter") onSet(); });
      return { node: el("span", { class: "slider" }, input, shown), read: () => Number(input.value), input, shown };
    }
    input = el("input", { type: "number", step: 1, value, "aria-labelledby": labelId, class: "number" });
    input.addEventListener("keydown", (e) => { if (e.key === "Enter") onSet(); });
    return { node: input, read: () => (input.value.trim() === "" ? NaN : Number(input.value)) };
  }

  async function postItem(id, body, message) {
    const mode = setMode();
    if (!mode.apply && !mode.store) {
      message.className = "message error";
      message.textContent = "Choose apply, store or both above.";
      return null;
    }
    message.className = "message";
    message.textContent = "Setting…";
    let answer;
    try {
      answer = await api("POST", `/api/items/${id}`, Object.assign({}, body, mode));
    } catch (e) {
      // A set the plug-in refused answers with the same record (ok false), read back.
      if (!(e.body && typeof e.body.ok === "boolean")) {
        message.className = "message error";
        message.textContent = e.message;
        if (e.status === 0) showError(e.message);
        return null;
      }
      answer = e.body;
    }
    {
      const warning = [answer.warning, answer.state_error ? `the state file was not saved: ${answer.state_error}` : null]
        .filter(Boolean).map((w) => ` — ${w}`).join("");
      message.className = answer.ok ? "message ok" : "message error";
      message.textContent = answer.ok
        ? `${modeText(mode)} (status ${statusText(answer.status)})${warning}`
        : `not accepted: status ${statusText(answer.status)}${warning}`;
      refreshStats();
      return answer.item || null;
    }
  }

  // The per-core-group ratios of a turbo-ratio record: one row each, and a set for all groups.
  function groupRows(record, labelId, message, refresh) {
    const list = el("ul", { class: "core-groups", "aria-label": `${record.name} by core group` });
    if (!record.writable) {
      for (const g of record.groups) {
        list.append(el("li", { "data-group": g.group }, el("span", { text: `core group ${g.group}` }),
          el("span", { class: "readonly", text: String(g.value) }), el("span", { class: "physical", text: g.physical || "" })));
      }
      return list;
    }
    for (const g of record.groups) {
      const gid = `${labelId}-g${g.group}`;
      const label = el("span", { id: gid, text: `core group ${g.group}` });
      const control = valueControl(record, gid, g.value, () => set());
      const shown = el("span", { class: "physical", text: g.physical || "" });
      const set = async () => {
        const item = await postItem(record.id, { value: control.read(), group: g.group }, message);
        if (item) refresh(item);
      };
      list.append(el("li", { "data-group": g.group }, label, control.node, shown,
        el("button", { type: "button", class: "set", text: "Set", "aria-label": `Set ${record.name}, core group ${g.group}`, onclick: set })));
    }
    const allId = `${labelId}-gall`;
    const all = valueControl(record, allId, record.groups[0].value, () => setAll());
    const setAll = async () => {
      const item = await postItem(record.id, { value: all.read(), group: "all" }, message);
      if (item) refresh(item);
    };
    list.append(el("li", { "data-group": "all" }, el("span", { id: allId, text: "every core group" }), all.node,
      el("button", { type: "button", class: "set", text: "Set all", "aria-label": `Set ${record.name} for every core group`, onclick: setAll })));
    return list;
  }

  // The internal-voltage settings of a record: offset, target and mode, set together.
  function settingsFields(record, message, refresh) {
    const fields = {};
    const box = el("span", { class: "settings" });
    for (const [key, title] of [["offset_mv", "offset (mV)"], ["target_mv", "target (mV)"], ["mode", "mode"]]) {
      const input = el("input", { type: "number", step: 1, class: "number", value: record.settings[key],
        "aria-label": `${record.name} ${title}` });
      input.value = String(record.settings[key]);
      fields[key] = input;
      box.append(el("label", {}, title, " ", input));
    }
    const set = async () => {
      const settings = {};
      for (const [key, input] of Object.entries(fields)) settings[key] = Number(input.value);
      const item = await postItem(record.id, { settings }, message);
      if (item) refresh(item);
    };
    box.append(el("button", { type: "button", class: "set", text: "Set", "aria-label": `Set ${record.name}`, onclick: set }));
    return box;
  }

  // One item's row; rebuilt in place from the record the server reads back.
  function itemRow(record) {
    const labelId = `item-${record.id}`;
    const message = el("span", { class: "message", role: "status" });
    const row = el("tr", { "data-id": record.id, class: record.hidden ? "hidden-item" : null });
    const refresh = (fresh) => {
      const i = state.items.findIndex((r) => r.id === fresh.id);
      if (i >= 0) state.items[i] = fresh;
      const next = itemRow(fresh);
      const kept = next.querySelector(".message");  // the answer stays in sight in the new row
      kept.className = message.className;
      kept.textContent = message.textContent;
      row.replaceWith(next);
      state.rows.set(fresh.id, next);
      applyFilter();
    };

    let control = null;
    let valueCell;
    if (record.groups && record.groups.length) {
      valueCell = groupRows(record, labelId, message, refresh);
    } else if (record.settings && typeof record.settings === "object") {
      valueCell = record.writable ? settingsFields(record, message, refresh) : jsonTable(record.settings);
    } else if (record.writable) {
      const set = async () => {
        const value = control.read();
        if (!Number.isInteger(value)) {
          message.className = "message error";
          message.textContent = "Enter a whole number.";
          return;
        }
        if (record.range && (value < record.range.min || value > record.range.max)) {
          message.className = "message error";
          message.textContent = `Out of range: ${record.range.min} to ${record.range.max}.`;
          return;
        }
        const item = await postItem(record.id, { value }, message);
        if (item) refresh(item);
      };
      control = valueControl(record, labelId, record.value, set);
      valueCell = el("span", { class: "control" }, control.node,
        el("button", { type: "button", class: "set", text: "Set", "aria-label": `Set ${record.name || record.id}`, onclick: set }));
    } else {
      const options = Array.isArray(record.options) ? record.options : null;
      const label = options && options[record.value] ? options[record.value] : String(record.value);
      valueCell = el("span", { class: "readonly", text: label });
    }

    const range = record.range ? `${record.range.min} … ${record.range.max}` : "";
    row.append(
      el("th", { scope: "row" }, el("span", { id: labelId, class: "name", text: record.name || "(unnamed)" }),
        el("span", { class: "id", text: record.id })),
      el("td", { class: "value" }, valueCell),
      el("td", { class: "physical", text: physicalText(record) }),
      el("td", { class: "unit", text: record.unit || "" }),
      el("td", { class: "range", text: range }),
      el("td", { class: statusOk(record.status) ? "status" : "status error", text: statusText(record.status) }),
      el("td", {}, message));
    return row;
  }

  function renderItems() {
    const families = new Map();
    for (const record of state.items) {
      const key = record.group || "";
      if (!families.has(key)) families.set(key, []);
      families.get(key).push(record);
    }
    const box = $("families");
    box.textContent = "";
    state.rows.clear();
    for (const [group, records] of families) {
      const body = el("tbody");
      for (const record of records) {
        const row = itemRow(record);
        state.rows.set(record.id, row);
        body.append(row);
      }
      const titleId = `family-${group || "other"}`;
      box.append(el("section", { class: "family", "data-family": group, "aria-labelledby": titleId },
        el("h3", { id: titleId, text: familyTitle(group) }),
        el("table", { class: "items" },
          el("thead", {}, el("tr", {}, ["Item", "Setting", "Physical value", "Unit", "Range", "Status", ""]
            .map((t) => el("th", { scope: "col", text: t })))),
          body)));
    }
    applyFilter();
  }

  function applyFilter() {
    const hidden = $("show-hidden").checked;
    const words = $("item-filter").value.trim().toLowerCase();
    let shown = 0;
    for (const record of state.items) {
      const row = state.rows.get(record.id);
      if (!row) continue;
      const match = !words || (record.name || "").toLowerCase().includes(words) || record.id.toLowerCase().includes(words);
      const visible = match && (hidden || !record.hidden);
      row.hidden = !visible;
      if (visible) shown++;
    }
    for (const family of document.querySelectorAll("section.family")) {
      family.hidden = !family.querySelector("tbody tr:not([hidden])");
    }
    $("item-count").textContent = `${shown} of ${state.items.length} items shown`;
  }

  async function loadItems() {
    try {
      const answer = await api("GET", "/api/items");
      state.items = answer.items;
      renderItems();
      // For the first-load benchmark: when the items are on screen.
      if (!performance.getEntriesByName("items-shown").length) performance.mark("items-shown");
    } catch (e) {
      $("families").textContent = "";
      showError(`The items could not be read: ${e.message}`);
    }
  }

  $("show-hidden").addEventListener("change", applyFilter);
  $("item-filter").addEventListener("input", applyFilter);
  $("set-mode").addEventListener("submit", (e) => e.preventDefault());

  // ---------------------------------------------------------------- sensors

  const GROUP_TITLES = { temperature: "Temperatures", fan: "Fans", voltage: "Voltages" };
  const HISTORY_SECONDS = 900;  // the longest window offered
  const sensors = { series: new Map(), source: null, drawPending: false };

  function windowSeconds() { return Number($("sensor-window").value); }

  function sensorCard(reading) {
    const canvas = el("canvas", { class: "chart", width: 360, height: 140, role: "img",
      "aria-label": `${reading.name} over time` });
    const now = el("span", { class: "now" });
    const limits = el("span", { class: "limits muted" });
    const alarm = el("span", { class: "alarm-text", hidden: true });
    const card = el("figure", { class: "sensor", "data-id": reading.id },
      el("figcaption", {}, el("strong", { text: reading.name }), " ", now, " ", alarm, el("br"), limits),
      canvas);
    let groupBox = document.querySelector(`#charts [data-group="${reading.group}"] .cards`);
    if (!groupBox) {
      groupBox = el("div", { class: "cards" });
      $("charts").append(el("section", { class: "sensor-group", "data-group": reading.group },
        el("h3", { text: GROUP_TITLES[reading.group] || reading.group }), groupBox));
    }
    groupBox.append(card);
    return { card, canvas, now, limits, alarm, points: [], name: reading.name, unit: reading.unit, min: null, max: null };
  }

  function formatValue(v, unit) {
    if (v === null || v === undefined) return "no reading";
    const digits = unit === "V" ? 3 : (unit === "rpm" ? 0 : 1);
    return `${Number(v).toFixed(digits)}${unit ? " " + unit : ""}`;
  }

  function onSample(sample) {
    const t = Date.parse(sample.time) || Date.now();
    const inAlarm = [];
    for (const reading of sample.readings) {
      let s = sensors.series.get(reading.id);
      if (!s) { s = sensorCard(reading); sensors.series.set(reading.id, s); }
      s.min = reading.min;
      s.max = reading.max;
      s.unit = reading.unit;
      const value = typeof reading.value === "number" ? reading.value : null;
      s.points.push({ t, v: value, alarm: !!reading.alarm });
      while (s.points.length && s.points[0].t < t - HISTORY_SECONDS * 1000) s.points.shift();
      s.now.textContent = value === null ? `no reading (status ${statusText(reading.status)})` : formatValue(value, s.unit);
      const parts = [];
      if (s.min !== null && s.min !== undefined) parts.push(`low limit ${formatValue(s.min, s.unit)}`);
      if (s.max !== null && s.max !== undefined) parts.push(`high limit ${formatValue(s.max, s.unit)}`);
      s.limits.textContent = parts.length ? parts.join(", ") : "no limits";
      s.card.classList.toggle("in-alarm", !!reading.alarm);
      s.alarm.hidden = !reading.alarm;
      s.alarm.textContent = reading.alarm ? "ALARM" : "";
      s.canvas.dataset.points = String(s.points.length);
      s.canvas.dataset.alarms = String(s.points.filter((p) => p.alarm).length);
      s.canvas.setAttribute("aria-label", `${s.name}: ${s.now.textContent}${reading.alarm ? ", in alarm" : ""}`);
      if (reading.alarm) inAlarm.push(`${s.name} ${formatValue(value, s.unit)}`);
    }
    const summary = $("alarm-summary");
    summary.hidden = !inAlarm.length;
    summary.textContent = inAlarm.length ? `Alarm: ${inAlarm.join("; ")}` : "";
    $("sensor-state").textContent = `Last sample ${new Date(t).toLocaleTimeString()}`;
    scheduleDraw();
  }

  function scheduleDraw() {
    if (sensors.drawPending) return;
    sensors.drawPending = true;
    requestAnimationFrame(() => {
      sensors.drawPending = false;
      for (const s of sensors.series.values()) drawChart(s);
    });
  }

  // Round steps for an axis: 1, 2 or 5 times a power of ten.
  function niceStep(span, ticks) {
    const raw = span / ticks;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (raw <= m * power) return m * power;
    return 10 * power;
  }

  function drawChart(s) {
    const canvas = s.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth || 360;
    const height = canvas.clientHeight || 140;
    if (canvas.width !== Math.round(width * ratio)) canvas.width = Math.round(width * ratio);
    if (canvas.height !== Math.round(height * ratio)) canvas.height = Math.round(height * ratio);
    const g = canvas.getContext("2d");
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, width, height);

    const left = 48, right = 8, top = 8, bottom = 20;
    const plotW = width - left - right, plotH = height - top - bottom;
    const span = windowSeconds() * 1000;
    const end = s.points.length ? s.points[s.points.length - 1].t : Date.now();
    const start = end - span;
    const shown = s.points.filter((p) => p.t >= start);

    const values = shown.filter((p) => p.v !== null).map((p) => p.v);
    for (const limit of [s.min, s.max]) if (typeof limit === "number") values.push(limit);
    let lo = values.length ? Math.min(...values) : 0;
    let hi = values.length ? Math.max(...values) : 1;
    if (hi - lo < 1e-9) { lo -= 1; hi += 1; }
    const pad = (hi - lo) * 0.1;
    lo -= pad; hi += pad;
    const x = (t) => left + ((t - start) / span) * plotW;
    const y = (v) => top + (1 - (v - lo) / (hi - lo)) * plotH;

    // Grid and value axis.
    const style = getComputedStyle(canvas);
    const css = { getPropertyValue: (name) => style.getPropertyValue(name).trim() };
    g.font = "11px sans-serif";
    g.lineWidth = 1;
    g.strokeStyle = css.getPropertyValue("--grid") || "#d0d4da";
    g.fillStyle = css.getPropertyValue("--ink") || "#1b1f24";
    const step = niceStep(hi - lo, 4);
    g.textAlign = "right";
    g.textBaseline = "middle";
    for (let v = Math.ceil(lo / step) * step; v <= hi; v += step) {
      g.beginPath(); g.moveTo(left, y(v)); g.lineTo(left + plotW, y(v)); g.stroke();
      g.fillText(Number(v.toFixed(6)).toString(), left - 4, y(v));
    }
    g.textAlign = "center";
    g.textBaseline = "top";
    const minutes = span / 60000;
    g.fillText(`−${minutes} min`, left + 18, top + plotH + 4);
    g.fillText("now", left + plotW - 12, top + plotH + 4);
    g.strokeRect(left, top, plotW, plotH);

    // Limits, dashed.
    g.setLineDash([5, 4]);
    g.strokeStyle = css.getPropertyValue("--limit") || "#b3261e";
    g.textAlign = "left";
    g.textBaseline = "bottom";
    for (const [limit, name] of [[s.max, "high"], [s.min, "low"]]) {
      if (typeof limit !== "number") continue;
      g.beginPath(); g.moveTo(left, y(limit)); g.lineTo(left + plotW, y(limit)); g.stroke();
      g.fillStyle = g.strokeStyle;
      g.fillText(`${name} ${limit}`, left + 4, y(limit) - 1);
    }
    g.setLineDash([]);

    // The readings, a gap where a sample had none.
    g.strokeStyle = css.getPropertyValue("--line") || "#1f5fa8";
    g.lineWidth = 2;
    g.beginPath();
    let drawing = false;
    for (const p of shown) {
      if (p.v === null) { drawing = false; continue; }
      if (drawing) g.lineTo(x(p.t), y(p.v)); else g.moveTo(x(p.t), y(p.v));
      drawing = true;
    }
    g.stroke();
    if (shown.length === 1 && shown[0].v !== null) {
      g.fillStyle = g.strokeStyle;
      g.fillRect(x(shown[0].t) - 2, y(shown[0].v) - 2, 4, 4);
    }

    // Alarms: a ring round every sample in alarm.
    g.strokeStyle = css.getPropertyValue("--limit") || "#b3261e";
    g.lineWidth = 2;
    for (const p of shown) {
      if (!p.alarm || p.v === null) continue;
      g.beginPath(); g.arc(x(p.t), y(p.v), 4, 0, 2 * Math.PI); g.stroke();
    }
  }

  function openSensorStream() {
    if (sensors.source) sensors.source.close();
    const period = Number($("sensor-period").value);
    const source = new EventSource(`/api/sensors/stream?period_ms=${period}`);
    sensors.source = source;
    source.addEventListener("sample", (e) => {
      try { onSample(JSON.parse(e.data)); } catch (err) { showError(`A sensor sample could not be read: ${err.message}`); }
    });
    source.addEventListener("open", () => { $("sensor-state").textContent = "Connected"; });
    source.addEventListener("error", () => {
      $("sensor-state").textContent = source.readyState === EventSource.CLOSED
        ? "The sensor stream closed; choose a period to open it again."
        : "The sensor stream was interrupted; reconnecting…";
    });
  }

  $("sensor-period").addEventListener("change", openSensorStream);
  $("sensor-window").addEventListener("change", scheduleDraw);
  window.addEventListener("resize", scheduleDraw);

  // ---------------------------------------------------------------- profiles

  const profile = { loaded: null, compared: false };

  $("profile-save").addEventListener("click", async () => {
    try {
      const current = await api("GET", "/api/profile");
      const link = $("profile-download");
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([JSON.stringify(current, null, 2) + "\n"], { type: "application/json" }));
      link.click();
      const count = Array.isArray(current.items) ? current.items.length : 0;
      $("profile-state").textContent = `Saved the current settings (${count} items) as k900-profile.json.`;
    } catch (e) {
      showError(`The profile could not be saved: ${e.message}`);
    }
  });

  $("profile-file").addEventListener("change", async () => {
    const file = $("profile-file").files[0];
    profile.loaded = null;
    profile.compared = false;
    $("profile-apply").disabled = true;
    $("profile-diff").textContent = "";
    if (!file) { $("profile-compare").disabled = true; return; }
    try {
      profile.loaded = JSON.parse(await file.text());
      $("profile-state").textContent = `Loaded ${file.name}; compare it with the board before applying it.`;
      $("profile-compare").disabled = false;
    } catch (e) {
      $("profile-compare").disabled = true;
      $("profile-state").textContent = `${file.name} is not a profile: ${e.message}`;
    }
  });

  function changesTable(changes, results) {
    const resultOf = new Map((results || []).map((r) => [r.id, r]));
    return el("table", { class: "data diff" },
      el("caption", { text: results ? "Applied" : "Differences from the board" }),
      el("thead", {}, el("tr", {}, ["Item", "Id", "Now", "Profile", results ? "Result" : null]
        .filter((t) => t !== null).map((t) => el("th", { scope: "col", text: t })))),
      el("tbody", {}, changes.map((c) => {
        const r = resultOf.get(c.id);
        return el("tr", { "data-id": c.id },
          el("td", { text: c.name || "" }), el("td", { text: c.id }),
          el("td", { text: c.from_physical ? `${c.from} (${c.from_physical})` : String(c.from) }),
          el("td", { text: c.to_physical ? `${c.to} (${c.to_physical})` : String(c.to) }),
          results ? el("td", { class: r && r.ok ? "ok" : "error",
            text: r ? `${r.ok ? "done" : "failed"} (status ${statusText(r.status)})` : "" }) : null);
      })));
  }

  function refusedTable(refused) {
    return el("table", { class: "data refused" }, el("caption", { text: "Refused: the profile is not applied" }),
      el("thead", {}, el("tr", {}, el("th", { scope: "col", text: "Id" }), el("th", { scope: "col", text: "Reason" }))),
      el("tbody", {}, refused.map((r) => el("tr", {}, el("td", { text: r.id }), el("td", { text: r.reason })))));
  }

  $("profile-compare").addEventListener("click", async () => {
    const box = $("profile-diff");
    box.textContent = "";
    $("profile-apply").disabled = true;
    let answer;
    try {
      answer = await api("POST", "/api/profile?dry_run=1", profile.loaded);
    } catch (e) {
      if (!(e.body && Array.isArray(e.body.refused))) {
        $("profile-state").textContent = `The profile was refused: ${e.message}`;
        return;
      }
      answer = e.body;
    }
    const changes = answer.changes || [];
    const refused = answer.refused || [];
    if (changes.length) box.append(changesTable(changes));
    if (refused.length) box.append(refusedTable(refused));
    if (refused.length) {
      $("profile-state").textContent = `${refused.length} item(s) refused; the profile cannot be applied.`;
    } else if (!changes.length) {
      $("profile-state").textContent = "The board already holds every setting of this profile.";
    } else {
      $("profile-state").textContent = `${changes.length} setting(s) differ from the board. Apply them?`;
      profile.compared = true;
      $("profile-apply").disabled = false;
    }
  });

  $("profile-apply").addEventListener("click", async () => {
    if (!profile.compared) return;
    $("profile-apply").disabled = true;
    profile.compared = false;
    try {
      const answer = await api("POST", "/api/profile", profile.loaded);
      const failed = (answer.results || []).filter((r) => !r.ok).length;
      $("profile-diff").textContent = "";
      $("profile-diff").append(changesTable(answer.changes || [], answer.results || []));
      $("profile-state").textContent = failed
        ? `Applied with ${failed} failure(s); see the rows marked failed.`
        : `Applied ${(answer.results || []).length} setting(s).`;
    } catch (e) {
      $("profile-state").textContent = `The profile was not applied whole: ${e.message}`;
      $("profile-diff").textContent = "";
      if (e.body && Array.isArray(e.body.results)) $("profile-diff").append(changesTable(e.body.changes || [], e.body.results));
      if (e.body && Array.isArray(e.body.refused)) $("profile-diff").append(refusedTable(e.body.refused));
    }
    loadItems();
    refreshStats();
  });

  // ---------------------------------------------------------------- firmware

  const firmware = { capsuleId: null };

  async function loadFirmwareInfo() {
    try {
      const info = await api("GET", "/api/firmware/info");
      const list = $("firmware-info");
      list.textContent = "";
      for (const [k, v] of Object.entries(info)) {
        list.append(el("dt", { text: k }), el("dd", { text: typeof v === "object" ? JSON.stringify(v) : String(v) }));
      }
      if (info.model) $("board-identity").textContent = String(info.model);
    } catch (e) {
      showError(`The firmware information could not be read: ${e.message}`);
    }
  }

  $("capsule-file").addEventListener("change", () => {
    firmware.capsuleId = null;
    $("capsule-update").disabled = true;
    $("capsule-check").disabled = !$("capsule-file").files[0];
    $("capsule-report").textContent = "";
  });

  $("capsule-check").addEventListener("click", async () => {
    const file = $("capsule-file").files[0];
    const box = $("capsule-report");
    box.textContent = "";
    firmware.capsuleId = null;
    $("capsule-update").disabled = true;
    if (!file) return;
    box.append(el("p", { class: "muted", text: `Checking ${file.name} (${file.size} bytes)…` }));
    try {
      const check = await api("POST", "/api/firmware/check", file);
      box.textContent = "";
      const version = check.version || {};
      box.append(el("p", { class: check.ok ? "ok" : "error",
        text: check.ok ? "The capsule fits this board." : "The capsule cannot be written to this board." }),
      el("dl", { class: "facts" },
        el("dt", { text: "code" }), el("dd", { text: hex(check.code, 8) }),
        el("dt", { text: "message" }), el("dd", { text: check.message || "" }),
        el("dt", { text: "capsule version" }), el("dd", { text: version.capsule || "—" }),
        el("dt", { text: "board version" }), el("dd", { text: version.board || "—" }),
        el("dt", { text: "already current" }), el("dd", { text: check.already_current ? "yes" : "no" })),
      check.advice || !check.ok ? el("p", { class: check.ok ? "" : "failure" }, el("strong", { text: "What to do: " }),
        check.advice || "Nothing was written. Choose a capsule made for this board and check it again.") : null,
      differTable(check.blocks_differ || {}));
      if (check.ok) {
        firmware.capsuleId = check.capsule_id;
        $("capsule-update").disabled = false;
      }
    } catch (e) {
      box.textContent = "";
      box.append(el("p", { class: "error", text: `Check refused: ${e.message}` }));
    }
  });

  // The regions an update will write, with their blocks that differ from the flash.
  function differTable(blocks) {
    const rows = Object.entries(blocks).filter(([, n]) => n > 0);
    if (!rows.length) return el("p", { text: "No block of the capsule differs from the flash." });
    const total = rows.reduce((sum, [, n]) => sum + n, 0);
    return el("table", { class: "data differ" }, el("caption", { text: "Blocks that differ from the flash, by region" }),
      el("thead", {}, el("tr", {}, el("th", { scope: "col", text: "Region" }), el("th", { scope: "col", text: "Blocks" }))),
      el("tbody", {}, rows.map(([region, n]) => el("tr", {}, el("th", { scope: "row", text: region }),
        el("td", { class: "number", text: String(n) })))),
      el("tfoot", {}, el("tr", {}, el("th", { scope: "row", text: "in all" }), el("td", { class: "number", text: String(total) }))));
  }

  function progressRow(region) {
    const body = document.querySelector("#update-regions tbody");
    let row = body.querySelector(`tr[data-region="${CSS.escape(region)}"]`);
    if (!row) {
      const bar = el("progress", { max: 100, value: 0, "aria-label": `${region} blocks` });
      row = el("tr", { "data-region": region }, el("th", { scope: "row", text: region }), el("td", { class: "block" }),
        el("td", {}, bar));
      body.append(row);
    }
    return row;
  }

  function onProgress(p) {
    const percent = Math.max(0, Math.min(100, Number(p.percent) || 0));
    $("update-bar").value = percent;
    $("update-bar").textContent = `${percent} %`;
    $("update-percent").textContent = `${percent} %`;
    $("update-step").textContent = `${p.region}: block ${p.block} of ${p.blocks}`;
    const row = progressRow(p.region);
    row.querySelector(".block").textContent = `${p.block} of ${p.blocks}`;
    row.querySelector("progress").value = p.blocks ? (100 * p.block) / p.blocks : 0;
  }

  function onResult(r) {
    const box = $("update-result");
    box.textContent = "";
    if (r.ok) {
      box.append(el("p", { class: "ok", text: `Update finished: ${r.message || "done"} (code ${hex(r.code, 8)}).` }));
      return;
    }
    const written = r.step === "check" ? " Nothing was written: the capsule's validation refused it." : "";
    box.append(el("div", { class: "failure", role: "alert" },
      el("p", { class: "error", text: `Update failed: ${r.message || "no message"} (code ${hex(r.code, 8)}).${written}` }),
      el("p", {}, el("strong", { text: "What to do: " }), r.advice ||
        "Do not restart or power off the board. Check the capsule again and run the update again until it completes.")));
  }

  function setUpdating(on) {
    state.updating = on;
    document.body.classList.toggle("updating", on);
    $("capsule-check").disabled = on || !$("capsule-file").files[0];
    $("capsule-update").disabled = on || !firmware.capsuleId;
    $("capsule-file").disabled = on;
    $("profile-apply").disabled = on || !profile.compared;
    for (const button of document.querySelectorAll("button.set")) button.disabled = on;
  }

  $("capsule-update").addEventListener("click", async () => {
    if (!firmware.capsuleId) return;
    const id = firmware.capsuleId;
    $("update-progress").hidden = false;
    document.querySelector("#update-regions tbody").textContent = "";
    $("update-bar").value = 0;
    $("update-bar").textContent = "0 %";
    $("update-percent").textContent = "0 %";
    $("update-step").textContent = "Starting…";
    $("update-result").textContent = "";
    setUpdating(true);
    let result = null;
    try {
      const response = await fetch("/api/firmware/update", { method: "POST", credentials: "same-origin",
        headers: { "Content-Type": "application/json" }, body: JSON.stringify({ capsule_id: id }) });
      const type = response.headers.get("Content-Type") || "";
      if (!response.ok || !type.startsWith("text/event-stream")) {
        const body = await readJson(response);
        throw new ApiError(response.status, body, `the update was refused (${response.status})`);
      }
      await readEvents(response, (name, data) => {
        const payload = JSON.parse(data);
        if (name === "progress") onProgress(payload);
        else if (name === "result") { result = payload; onResult(payload); }
      });
      if (!result) throw new ApiError(0, null, "the connection ended before the update's result arrived");
    } catch (e) {
      onResult({ ok: false, code: result ? result.code : 0, message: e.message,
        advice: "The server's answer was lost, so the update's end is not known: do not restart the board; reload this page, check the capsule again and run the update again." });
    } finally {
      firmware.capsuleId = null;
      setUpdating(false);
      $("capsule-update").disabled = true;
      loadFirmwareInfo();
      refreshStats();
    }
  });

  // ---------------------------------------------------------------- counters

  // Every number below `value`, by its dotted path ("counters.port_read").
  function flatten(value, prefix, out) {
    if (value !== null && typeof value === "object" && !Array.isArray(value)) {
      for (const [k, v] of Object.entries(value)) flatten(v, prefix ? `${prefix}.${k}` : k, out);
    } else {
      out.set(prefix, Array.isArray(value) ? JSON.stringify(value) : value);
    }
    return out;
  }

  // The counters as one table: a row a counter, a column a part ("load", "command", ...), so the
  // parts compare at a glance; anything of another shape as a plain table.
  function countersTable(stats) {
    const parts = stats && typeof stats === "object" && !Array.isArray(stats) ? Object.entries(stats) : [];
    if (!parts.length || !parts.every(([, v]) => v && typeof v === "object" && !Array.isArray(v))) return jsonTable(stats);
    const columns = parts.map(([name, v]) => [name, flatten(v, "", new Map())]);
    const rows = [...new Set(columns.flatMap(([, m]) => [...m.keys()]))];
    return el("table", { class: "data counters" },
      el("thead", {}, el("tr", {}, el("th", { scope: "col", text: "counter" }),
        columns.map(([name]) => el("th", { scope: "col", text: name })))),
      el("tbody", {}, rows.map((key) => el("tr", {}, el("th", { scope: "row", text: key.replace(/^counters\./, "") }),
        columns.map(([, m]) => el("td", { class: "number", text: m.has(key) ? String(m.get(key)) : "" }))))));
  }

  let statsTimer = null;
  async function refreshStats() {
    clearTimeout(statsTimer);
    statsTimer = setTimeout(async () => {
      try {
        const stats = await api("GET", "/api/stats");
        $("stats").textContent = "";
        $("stats").append(countersTable(stats));
      } catch (e) {
        $("stats").textContent = `The counters could not be read: ${e.message}`;
      }
    }, 200);
  }

  $("stats-refresh").addEventListener("click", refreshStats);

  // ---------------------------------------------------------------- start

  loadItems();
  openSensorStream();
  loadFirmwareInfo();
  refreshStats();
})();
