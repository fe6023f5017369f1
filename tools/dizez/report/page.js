// The report page's script: search, filters (kept in the page's address),
// the chart with a range dragged on it, the counts, the top errors, the
// list of entries and one entry's every field, all from the data the page
// carries. Texts from the logs are only ever set as textContent.
(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('report-data').textContent);
  const names = data.names;
  // The places in a group and in an entry (see report_page.h).
  const G = {slot: 0, number: 1, level: 2, line: 3, module: 4, procedure: 5, user: 6, host: 7,
             app: 8, response: 9, band: 10, count: 11};
  const E = {at: 0, number: 1, level: 2, line: 3, module: 4, procedure: 5, user: 6, host: 7,
             app: 8, response: 9, band: 10, file: 11, offset: 12, message: 13, logText: 14,
             fields: 15, timestamp: 16, overridden: 17, ambiguous: 18};
  const FILTERS = [['number', 'Number'], ['band', 'Band'], ['module', 'Module'],
                   ['procedure', 'Procedure'], ['user', 'User'], ['host', 'Host'],
                   ['app', 'Application']];
  const KEYS = ['q', 'from', 'to', 'entry'].concat(FILTERS.map((f) => f[0]));
  // Values the groups left out (a page of many): a view filtered by one
  // counts the entries held whole.
  const leftOut = new Set(data.leftOut);
  const step = data.step;
  const hourly = step < 86400;
  const PAGE = 100;
  let state = {};
  let listed = PAGE;

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = String(text);
    return e;
  }
  function svg(tag, attrs, text) {
    const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = String(text);
    return e;
  }
  const pad = (n) => String(n).padStart(2, '0');
  // Seconds of local time as logged (read as UTC) as "1994-03-08 14:05".
  function timeText(at, seconds) {
    const d = new Date(at * 1000);
    const t = d.getUTCFullYear() + '-' + pad(d.getUTCMonth() + 1) + '-' + pad(d.getUTCDate()) +
              ' ' + pad(d.getUTCHours()) + ':' + pad(d.getUTCMinutes());
    return seconds ? t + ':' + pad(d.getUTCSeconds()) : t;
  }
  const slotText = (at) => (hourly ? timeText(at) : timeText(at).slice(0, 10));
  const hashTime = (at) => timeText(at).replace(' ', 'T');
  function parseTime(text) {
    const m = /^(\d{4})-(\d\d)-(\d\d)(?:T(\d\d):(\d\d))?$/.exec(text || '');
    if (!m) return null;
    return Date.UTC(+m[1], m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0)) / 1000;
  }

  // The view from the page's address: #number=1042&user=PLEE&from=...
  function readHash() {
    const p = new URLSearchParams(location.hash.slice(1));
    state = {};
    for (const k of KEYS) if (p.get(k)) state[k] = p.get(k);
  }
  function writeHash() {
    const p = new URLSearchParams();
    for (const k of KEYS) if (state[k]) p.set(k, state[k]);
    const hash = p.toString();
    if (hash !== location.hash.slice(1)) history.replaceState(null, '', hash ? '#' + hash : '#');
    render();
  }
  function set(key, value) {
    if (value === null || value === undefined || value === '') delete state[key];
    else state[key] = String(value);
    listed = PAGE;
    writeHash();
  }

  // What a group or an entry holds of a filter's kind, as its text.
  function valueOf(row, key, places) {
    if (key === 'number') return String(row[places.number]);
    const v = row[places[key]];
    return v === null ? null : names[key][v];
  }
  // Whether the rows counted are the entries held rather than the groups.
  const fromEntries = () => !!state.q || FILTERS.some(([key]) => state[key] && leftOut.has(key));
  function passes(row, places, at, anyTime) {
    const from = parseTime(state.from), to = parseTime(state.to);
    if (!anyTime && from !== null && at < from) return false;
    if (!anyTime && to !== null && at >= to) return false;
    for (const [key] of FILTERS) if (state[key] && valueOf(row, key, places) !== state[key]) return false;
    return true;
  }
  function searched(e) {
    const q = (state.q || '').toLowerCase();
    if (!q) return true;
    if (e[E.message].toLowerCase().includes(q) || e[E.logText].toLowerCase().includes(q)) return true;
    return e[E.fields].some((f) => f[1].toLowerCase().includes(q));
  }
  // The rows counted: the groups, or the entries held when a search is on.
  // With anyTime, whatever the time range (the chart shows it).
  function counted(anyTime) {
    if (fromEntries()) {
      return data.entries.filter((e) => passes(e, E, e[E.at], anyTime) && searched(e))
        .map((e) => ({row: e, places: E, at: e[E.at], slot: e[E.at] - (((e[E.at] % step) + step) % step), count: 1}));
    }
    return data.groups.filter((g) => passes(g, G, g[G.slot], anyTime))
      .map((g) => ({row: g, places: G, at: g[G.slot], slot: g[G.slot], count: g[G.count]}));
  }

  function toolbar(matched) {
    const bar = document.getElementById('toolbar');
    bar.hidden = false;
    let search = document.getElementById('search');
    if (!search) {
      search = el('input', {id: 'search', type: 'search',
                            placeholder: 'Search messages, application texts, user fields'});
      search.addEventListener('input', () => set('q', search.value));
      bar.appendChild(search);
      bar.appendChild(el('span', {id: 'chips'}));
      bar.appendChild(el('span', {id: 'matched', class: 'meta'}));
    }
    if (search.value !== (state.q || '')) search.value = state.q || '';
    const chips = document.getElementById('chips');
    chips.replaceChildren();
    const chip = (label, keys) => {
      const c = el('button', {class: 'chip', title: 'Remove this filter'}, label + ' \u00d7');
      c.addEventListener('click', () => { for (const k of keys) delete state[k]; writeHash(); });
      chips.appendChild(c);
    };
    if (state.from || state.to) {
      chip('Time: ' + (state.from || '').replace('T', ' ') + ' to ' + (state.to || '').replace('T', ' '), ['from', 'to']);
    }
    for (const [key, label] of FILTERS) if (state[key]) chip(label + ': ' + state[key], [key]);
    if (Object.keys(state).some((k) => k !== 'entry')) {
      const clear = el('button', {class: 'plain', id: 'clear'}, 'Clear all');
      clear.addEventListener('click', () => { state = {}; writeHash(); });
      chips.appendChild(clear);
    }
    let text = matched + ' of ' + data.total + ' entries match';
    if (fromEntries() && data.entries.length < data.total) {
      text += ' (counted over the latest ' + data.entries.length + ' entries, which the page holds whole)';
    }
    document.getElementById('matched').textContent = text;
  }

  function chart(rows) {
    const old = document.getElementById('chart');
    if (!old || !data.groups.length) return;
    const W = 900, H = 240, L = 56, R = 16, T = 12, B = 44;
    let first = Infinity, last = -Infinity;
    for (const g of data.groups) { first = Math.min(first, g[G.slot]); last = Math.max(last, g[G.slot]); }
    const slots = Math.round((last - first) / step) + 1;
    const bins = new Map();
    for (const r of rows) bins.set(r.slot, (bins.get(r.slot) || 0) + r.count);
    let highest = 1;
    for (const n of bins.values()) highest = Math.max(highest, n);
    let tick = 1;
    for (let p = 1; ; p *= 10) {
      const m = [1, 2, 5].find((k) => highest <= p * k * 5);
      if (m) { tick = p * m; break; }
    }
    const top = Math.ceil(highest / tick) * tick;
    const w = W - L - R, h = H - T - B, bar = w / slots, base = T + h;
    const s = svg('svg', {id: 'chart', class: 'live', viewBox: `0 0 ${W} ${H}`, width: W, height: H,
                          role: 'img', 'aria-label': 'entries per ' + (hourly ? 'hour' : 'day')});
    for (let y = 0; y <= top; y += tick) {
      const at = base - h * y / top;
      s.appendChild(svg('line', {class: 'grid-line', x1: L, y1: at, x2: W - R, y2: at}));
      s.appendChild(svg('text', {class: 'label y-tick', x: L - 6, y: at + 4, 'text-anchor': 'end'}, y));
    }
    const from = parseTime(state.from), to = parseTime(state.to);
    for (const [slot, n] of bins) {
      const x = L + ((slot - first) / step) * bar, bh = h * n / top;
      const inside = (from === null || slot >= from) && (to === null || slot < to);
      const r = svg('rect', {class: inside ? 'bar' : 'bar out', x: x, y: base - bh,
                             width: Math.max(bar - 1, 1), height: bh});
      r.appendChild(svg('title', {}, slotText(slot) + ': ' + n));
      s.appendChild(r);
    }
    s.appendChild(svg('line', {class: 'axis', x1: L, y1: base, x2: W - R, y2: base}));
    s.appendChild(svg('line', {class: 'axis', x1: L, y1: T, x2: L, y2: base}));
    const labels = Math.min(slots, 6);
    for (let k = 0; k < labels; ++k) {
      const slot = first + Math.round(k * (slots - 1) / Math.max(labels - 1, 1)) * step;
      // The first label starts at its slot, the last ends at its slot's end.
      const anchor = k === 0 ? 'start' : k === labels - 1 ? 'end' : 'middle';
      const x = L + ((slot - first) / step) * bar + (anchor === 'start' ? 0 : anchor === 'end' ? bar : bar / 2);
      s.appendChild(svg('text', {class: 'label x-tick', x: x, y: base + 16, 'text-anchor': anchor}, slotText(slot)));
    }
    s.appendChild(svg('text', {class: 'axis-title', x: L + w / 2, y: H - 6, 'text-anchor': 'middle'},
                      'local time, as logged (drag to choose a range)'));
    s.appendChild(svg('text', {class: 'axis-title', transform: `translate(14 ${T + h / 2}) rotate(-90)`,
                               'text-anchor': 'middle'}, 'entries per ' + (hourly ? 'hour' : 'day')));
    const selection = svg('rect', {class: 'selection', x: 0, y: T, width: 0, height: h, visibility: 'hidden'});
    s.appendChild(selection);
    // A drag over the plot chooses the slots it covers; a click, one slot.
    const slotAt = (ev) => {
      const box = s.getBoundingClientRect();
      const x = (ev.clientX - box.left) * W / box.width;
      return Math.min(slots - 1, Math.max(0, Math.floor((x - L) / bar)));
    };
    let start = null;
    s.addEventListener('pointerdown', (ev) => { start = slotAt(ev); s.setPointerCapture(ev.pointerId); });
    s.addEventListener('pointermove', (ev) => {
      if (start === null) return;
      const a = Math.min(start, slotAt(ev)), b = Math.max(start, slotAt(ev));
      selection.setAttribute('x', L + a * bar);
      selection.setAttribute('width', (b - a + 1) * bar);
      selection.setAttribute('visibility', 'visible');
    });
    s.addEventListener('pointerup', (ev) => {
      if (start === null) return;
      const a = Math.min(start, slotAt(ev)), b = Math.max(start, slotAt(ev));
      start = null;
      state.from = hashTime(first + a * step);
      state.to = hashTime(first + (b + 1) * step);
      listed = PAGE;
      writeHash();
    });
    old.replaceWith(s);
  }

  // items: [text, count, note]; a list of them, the note after the count.
  function list(items) {
    const ul = el('ul');
    for (const [text, n, note] of items) {
      const li = el('li', {}, text + ' ');
      li.appendChild(el('span', {class: 'count'}, n));
      if (note) li.appendChild(el('span', {class: 'lines'}, ' ' + note));
      ul.appendChild(li);
    }
    return ul;
  }
  const sortedCounts = (m) => [...m.entries()].sort((a, b) => b[1] - a[1]);
  function more(items, most) {
    const shown = items.slice(0, most);
    if (items.length > most) shown.push(['and ' + (items.length - most) + ' more', '']);
    return shown;
  }
  function linesText(lines) {
    const all = [...lines].sort((a, b) => a - b);
    if (!all.length) return '';
    const text = all.slice(0, 8).join(', ') + (all.length > 8 ? ', ...' : '');
    return (all.length === 1 ? 'line ' : 'lines ') + text;
  }

  function topErrors(rows) {
    const numbers = new Map();
    for (const r of rows) {
      const n = r.row[r.places.number];
      if (!numbers.has(n)) {
        numbers.set(n, {count: 0, levels: new Map(), places: new Map(), lines: new Map(), answers: new Map()});
      }
      const t = numbers.get(n);
      const add = (m, k) => m.set(k, (m.get(k) || 0) + r.count);
      t.count += r.count;
      add(t.levels, String(r.row[r.places.level]));
      const named = (key) => valueOf(r.row, key, r.places) ?? '(left out on a page this large)';
      const place = named('module') + ' / ' + named('procedure');
      add(t.places, place);
      if (!t.lines.has(place)) t.lines.set(place, new Set());
      if (r.row[r.places.line] !== null) t.lines.get(place).add(r.row[r.places.line]);
      add(t.answers, named('response'));
    }
    const body = document.querySelector('#top tbody');
    body.replaceChildren();
    const order = [...numbers.entries()].sort((a, b) => b[1].count - a[1].count).slice(0, data.top);
    for (const [n, t] of order) {
      const tr = el('tr', {'data-number': n});
      const number = el('td', {class: 'n'});
      const link = el('a', {href: '#number=' + n}, n);
      link.addEventListener('click', (ev) => { ev.preventDefault(); set('number', n); });
      number.appendChild(link);
      tr.appendChild(number);
      tr.appendChild(el('td', {class: 'n'}, t.count));
      const places = sortedCounts(t.places).map(([p, c]) => [p, c, linesText(t.lines.get(p))]);
      for (const items of [sortedCounts(t.levels), places, sortedCounts(t.answers)]) {
        const td = el('td');
        td.appendChild(list(more(items, 20)));
        tr.appendChild(td);
      }
      tr.appendChild(el('td', {}, data.latest[n] || ''));
      body.appendChild(tr);
    }
  }

  function counts(rows) {
    for (const [key, label] of FILTERS) {
      const m = new Map();
      for (const r of rows) {
        const v = valueOf(r.row, key, r.places);
        m.set(v, (m.get(v) || 0) + r.count);
      }
      const body = document.querySelector('#counts-' + key + ' tbody');
      body.replaceChildren();
      if (leftOut.has(key) && rows.length && rows[0].places === G) {
        body.appendChild(el('tr')).appendChild(el('td', {colspan: 2},
          'Counted over every entry only, on a page this large: choose a value with no filter set.'));
        continue;
      }
      const items = sortedCounts(m);
      for (const [v, n] of items.slice(0, 50)) {
        const tr = el('tr', {'data-value': v, title: 'Show only ' + label.toLowerCase() + ' ' + v});
        if (state[key] === v) tr.classList.add('active');
        tr.appendChild(el('td', {}, v));
        tr.appendChild(el('td', {class: 'n'}, n));
        tr.addEventListener('click', () => set(key, state[key] === v ? null : v));
        body.appendChild(tr);
      }
      if (items.length > 50) body.appendChild(el('tr', {}, 'and ' + (items.length - 50) + ' more'));
    }
  }

  function entries() {
    const matching = [];
    for (let k = data.entries.length - 1; k >= 0; --k) {
      const e = data.entries[k];
      if (passes(e, E, e[E.at]) && searched(e)) matching.push(e);
    }
    const box = document.getElementById('entry-list');
    box.replaceChildren();
    const note = document.getElementById('entries-note');
    let text = matching.length + ' of the ' + data.entries.length + ' latest entries held match';
    if (data.entries.length < data.total) {
      text += '; ' + (data.total - data.entries.length) + ' older entries are in the counts only';
    }
    note.textContent = text + '.';
    const table = el('table');
    const head = el('tr');
    for (const h of ['Time', 'Number', 'Level', 'User', 'Host', 'Where', 'Answer', 'Message']) head.appendChild(el('th', {}, h));
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    for (const e of matching.slice(0, listed)) {
      const tr = el('tr', {'data-entry': e[E.file] + ':' + e[E.offset]});
      const cells = [timeText(e[E.at], true), e[E.number], e[E.level], names.user[e[E.user]],
                     names.host[e[E.host]], names.module[e[E.module]] + ' / ' +
                     names.procedure[e[E.procedure]] + ' line ' + e[E.line],
                     names.response[e[E.response]], e[E.message]];
      cells.forEach((c, k) => tr.appendChild(el('td', k === 7 ? {class: 'message'} : {}, c)));
      tr.addEventListener('click', () => set('entry', tr.getAttribute('data-entry')));
      body.appendChild(tr);
    }
    box.appendChild(table);
    if (matching.length > listed) {
      const b = el('button', {class: 'plain', id: 'more'}, 'Show ' + Math.min(PAGE, matching.length - listed) + ' more');
      b.addEventListener('click', () => { listed += PAGE; render(); });
      box.appendChild(b);
    }
  }

  function detail() {
    const box = document.getElementById('detail');
    const e = state.entry && data.entries.find((x) => x[E.file] + ':' + x[E.offset] === state.entry);
    if (!e) { box.hidden = true; box.replaceChildren(); return; }
    box.replaceChildren();
    const close = el('button', {class: 'plain', id: 'close'}, 'Close');
    close.addEventListener('click', () => set('entry', null));
    box.appendChild(close);
    box.appendChild(el('h2', {}, 'Entry ' + e[E.number] + ' at ' + timeText(e[E.at], true)));
    const rows = [
      ['Time (as written)', e[E.timestamp]], ['Number', e[E.number]], ['Level', e[E.level]],
      ['Level overridden', e[E.overridden] === null ? '(the comma log does not say)' : (e[E.overridden] ? 'yes' : 'no')],
      ['Band', names.band[e[E.band]]], ['User', names.user[e[E.user]]], ['Host', names.host[e[E.host]]],
      ['Application', names.app[e[E.app]]], ['Module', names.module[e[E.module]]],
      ['Procedure', names.procedure[e[E.procedure]]], ['Line', e[E.line]],
      ['Answer', names.response[e[E.response]]], ['Message', e[E.message]],
      ['Application text', e[E.logText]]];
    for (const [title, value, index] of e[E.fields]) {
      rows.push([(title === null ? 'User field ' + index : title), value]);
    }
    rows.push(['File', names.file[e[E.file]] + ' at offset ' + e[E.offset]]);
    if (e[E.ambiguous]) rows.push(['Ambiguous', 'the record could be cut more than one way']);
    const table = el('table');
    for (const [k, v] of rows) {
      const tr = el('tr');
      tr.appendChild(el('th', {}, k));
      tr.appendChild(el('td', {class: 'value'}, v));
      table.appendChild(tr);
    }
    box.appendChild(table);
    box.hidden = false;
  }

  // The tables as the page came, over every entry: shown again when no
  // filter is set.
  const served = [...document.querySelectorAll('#top tbody, #counts tbody')].map((b) => [b, b.cloneNode(true)]);

  function render() {
    const rows = counted();
    let matched = 0;
    for (const r of rows) matched += r.count;
    toolbar(matched);
    chart(counted(true));
    if (Object.keys(state).every((k) => k === 'entry')) {
      for (const [body, copy] of served) body.replaceChildren(...copy.cloneNode(true).childNodes);
      for (const [key] of FILTERS) {
        for (const tr of document.querySelectorAll('#counts-' + key + ' tbody tr')) {
          const v = tr.firstElementChild && tr.firstElementChild.textContent;
          if (tr.children.length !== 2) continue;
          tr.setAttribute('data-value', v);
          tr.addEventListener('click', () => set(key, v));
        }
      }
      for (const td of document.querySelectorAll('#top tbody tr td:first-child')) {
        const n = td.textContent;
        const link = el('a', {href: '#number=' + n}, n);
        link.addEventListener('click', (ev) => { ev.preventDefault(); set('number', n); });
        td.replaceChildren(link);
      }
    } else {
      topErrors(rows);
      counts(rows);
    }
    entries();
    detail();
  }

  window.addEventListener('hashchange', () => { readHash(); listed = PAGE; render(); });
  document.addEventListener('keydown', (ev) => { if (ev.key === 'Escape' && state.entry) set('entry', null); });
  readHash();
  render();
  // When the view was drawn, for the browser test and the benchmark.
  document.body.setAttribute('data-ready-ms', performance.now().toFixed(1));
  document.body.setAttribute('data-ready', '1');
})();
