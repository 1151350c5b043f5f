// The replay page: decodes the run embedded by make_page.mjs and shows it at one moment
// at a time (instruments, lamps, where the aircraft is), with charts over the whole flight.
(() => {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const SVG = 'http://www.w3.org/2000/svg';
  const meta = JSON.parse($('replay-meta').textContent);
  const N = meta.rows;
  const data = {};   // channel name -> Float64Array
  const units = {};  // channel name -> unit
  let T = null;      // sample times
  const state = { t: 0, row: -1, playing: false, speed: 5, last: 0, hashAt: 0 };
  const charts = [];
  const views = [];  // per-moment updaters
  const palette = ['#4fc3f7', '#ffb74d', '#81c784', '#e57373', '#ba68c8', '#fff176',
                   '#4db6ac', '#f06292', '#a1887f', '#90a4ae'];

  // ---- data ----

  function base64Bytes(text) {
    const code = new Uint8Array(128).fill(255);
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    for (let i = 0; i < 64; ++i) code[alphabet.charCodeAt(i)] = i;
    const out = new Uint8Array(Math.floor(text.length * 3 / 4));
    let bits = 0, count = 0, n = 0;
    for (let i = 0; i < text.length; ++i) {
      const c = code[text.charCodeAt(i) & 127];
      if (c === 255) continue;  // padding, white space
      bits = (bits << 6) | c;
      count += 6;
      if (count >= 8) {
        count -= 8;
        out[n++] = (bits >> count) & 0xff;
      }
    }
    return out.subarray(0, n);
  }

  async function decode() {
    const packed = base64Bytes($('replay-data').textContent);
    performance.mark('base64');
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    performance.mark('gunzip');
    if (bytes.length !== meta.columns.length * N * 4) throw new Error('the embedded data is cut short');
    meta.columns.forEach((col, j) => {
      const base = j * N * 4;
      const words = new Int32Array(N);
      for (let i = 0; i < N; ++i)
        words[i] = bytes[base + i] | (bytes[base + N + i] << 8) |
                   (bytes[base + 2 * N + i] << 16) | (bytes[base + 3 * N + i] << 24);
      const out = new Float64Array(N);
      if (col.kind === 'i') {
        const scale = 10 ** col.decimals;
        let acc = 0;
        for (let i = 0; i < N; ++i) {
          acc += words[i];
          out[i] = acc / scale;
        }
      } else {
        out.set(new Float32Array(words.buffer));
      }
      data[col.name] = out;
      units[col.name] = col.unit;
    });
    T = data.time_s || Float64Array.from({ length: N }, (_, i) => i);
  }

  // The last sample at or before t.
  function rowAt(t) {
    let lo = 0, hi = N - 1;
    if (t <= T[0]) return 0;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (T[mid] <= t + 1e-9) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  function flagsAt(row) {
    const changes = meta.flags;
    if (!changes || changes.length === 0) return null;
    let lo = 0, hi = changes.length - 1;
    if (row < changes[0][0]) return null;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (changes[mid][0] <= row) lo = mid; else hi = mid - 1;
    }
    return changes[lo][1];
  }

  const value = (ch, row) => (data[ch] ? data[ch][row] : NaN);

  function format(v, digits) {
    if (!Number.isFinite(v)) return Number.isNaN(v) ? 'n/a' : (v > 0 ? 'inf' : '-inf');
    const s = v.toFixed(digits);
    return /^-0(\.0*)?$/.test(s) ? s.slice(1) : s;
  }

  // ---- drawing helpers ----

  function el(tag, attrs = {}, parent = null, ns = null) {
    const e = ns ? document.createElementNS(ns, tag) : document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) {
      if (k === 'text') e.textContent = v; else e.setAttribute(k, v);
    }
    if (parent) parent.appendChild(e);
    return e;
  }
  const svg = (tag, attrs, parent) => el(tag, attrs, parent, SVG);
  const polar = (r, deg) => [r * Math.sin(deg * Math.PI / 180), -r * Math.cos(deg * Math.PI / 180)];
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

  // A round gauge: angles in degrees clockwise from twelve o'clock.
  function dial(host, o) {
    const start = o.start ?? -135, sweep = o.sweep ?? 270;
    const angle = (v) => start + (clamp(v, o.min, o.max) - o.min) / (o.max - o.min) * sweep;
    svg('circle', { r: 56, class: 'face' }, host);
    if (o.red !== undefined) {
      const [x0, y0] = polar(50, angle(o.red)), [x1, y1] = polar(50, angle(o.max));
      const large = angle(o.max) - angle(o.red) > 180 ? 1 : 0;
      svg('path', { d: `M${x0},${y0} A50,50 0 ${large} 1 ${x1},${y1}`, class: 'redline' }, host);
    }
    for (let v = o.min; v <= o.max + 1e-9; v += o.minor) {
      const major = Math.abs(v / o.major - Math.round(v / o.major)) < 1e-6;
      const [x0, y0] = polar(major ? 44 : 48, angle(v)), [x1, y1] = polar(53, angle(v));
      svg('line', { x1: x0, y1: y0, x2: x1, y2: y1, class: major ? 'tick major' : 'tick' }, host);
      if (major && !(sweep >= 360 && v >= o.max - 1e-9)) {
        const [tx, ty] = polar(35, angle(v));
        svg('text', { x: tx, y: ty + 3.5, class: 'num', text: o.label ? o.label(v) : String(v) }, host);
      }
    }
    svg('text', { x: 0, y: 24, class: 'unit', text: o.unit }, host);
    const needles = (o.needles || [{ len: 46, cls: 'needle' }]).map((n) => {
      const g = svg('g', {}, host);
      svg('line', { x1: 0, y1: 8, x2: 0, y2: -n.len, class: n.cls }, g);
      return { g, angle: n.angle || angle };
    });
    svg('circle', { r: 4, class: 'hub' }, host);
    return (...vs) => needles.forEach((n, i) => {
      const v = vs[i];
      n.g.setAttribute('transform', `rotate(${Number.isFinite(v) ? n.angle(v) : start})`);
    });
  }

  function attitude(host) {
    const defs = svg('defs', {}, host);
    const clip = svg('clipPath', { id: 'att-clip' }, defs);
    svg('circle', { r: 56 }, clip);
    const body = svg('g', { 'clip-path': 'url(#att-clip)' }, host);
    const world = svg('g', {}, body);
    const k = 1.6;  // px per degree of pitch
    svg('rect', { x: -200, y: -400, width: 400, height: 400, class: 'sky' }, world);
    svg('rect', { x: -200, y: 0, width: 400, height: 400, class: 'ground' }, world);
    svg('line', { x1: -200, y1: 0, x2: 200, y2: 0, class: 'horizon' }, world);
    for (let p = -80; p <= 80; p += 10) {
      if (p === 0) continue;
      const w = p % 20 === 0 ? 18 : 10;
      svg('line', { x1: -w, y1: -p * k, x2: w, y2: -p * k, class: 'ladder' }, world);
      if (p % 20 === 0) svg('text', { x: w + 9, y: -p * k + 3, class: 'ladnum', text: String(Math.abs(p)) }, world);
    }
    for (const a of [-60, -45, -30, -20, -10, 0, 10, 20, 30, 45, 60]) {
      const [x0, y0] = polar(56, a), [x1, y1] = polar(a % 30 === 0 ? 48 : 52, a);
      svg('line', { x1: x0, y1: y0, x2: x1, y2: y1, class: 'tick major' }, host);
    }
    svg('path', { d: 'M-34,0 H-12 L-6,6 M34,0 H12 L6,6 M-6,6 L0,0 L6,6', class: 'symbol' }, host);
    svg('circle', { r: 56, class: 'rim' }, host);
    const pointer = svg('path', { d: 'M0,-47 l-4,-7 h8 z', class: 'pointer' }, svg('g', {}, host));
    return (pitch, roll) => {
      if (!Number.isFinite(pitch) || !Number.isFinite(roll)) return;
      world.setAttribute('transform', `rotate(${-roll}) translate(0 ${clamp(pitch, -90, 90) * k})`);
      pointer.parentNode.setAttribute('transform', `rotate(${-roll})`);
    };
  }

  function compass(host) {
    svg('circle', { r: 56, class: 'face' }, host);
    const card = svg('g', {}, host);
    for (let h = 0; h < 360; h += 5) {
      const len = h % 30 === 0 ? 9 : h % 10 === 0 ? 6 : 3;
      const [x0, y0] = polar(53 - len, h), [x1, y1] = polar(53, h);
      svg('line', { x1: x0, y1: y0, x2: x1, y2: y1, class: 'tick' + (h % 30 === 0 ? ' major' : '') }, card);
      if (h % 30 === 0) {
        const [tx, ty] = polar(37, h);
        const label = { 0: 'N', 90: 'E', 180: 'S', 270: 'W' }[h] ?? String(h / 10);
        svg('text', { x: tx, y: ty + 3.5, class: 'num' + (h % 90 === 0 ? ' cardinal' : ''),
                      transform: `rotate(${h} ${tx} ${ty})`, text: label }, card);
      }
    }
    svg('path', { d: 'M0,-14 L3,-4 L12,2 L12,5 L3,2 L2,10 L5,13 L5,15 L0,13.5 L-5,15 L-5,13 L-2,10 L-3,2 L-12,5 L-12,2 L-3,-4 Z', class: 'plane' }, host);
    svg('path', { d: 'M0,-56 l-4,-0 l4,10 l4,-10 z', class: 'pointer' }, host);
    return (heading) => {
      if (Number.isFinite(heading)) card.setAttribute('transform', `rotate(${-heading})`);
    };
  }

  // Approach angle-of-attack indexer: the plug-in's indexer maps 8 to 9 deg onto its
  // on-speed band (units 16 to 18); slower above, faster below. Lit in the air with the
  // nose leg down.
  function indexer(host) {
    svg('rect', { x: -56, y: -56, width: 112, height: 112, rx: 10, class: 'face' }, host);
    const slow = svg('path', { d: 'M-26,-44 L0,-20 L26,-44 L26,-34 L0,-10 L-26,-34 Z', class: 'ix slow' }, host);
    const on = svg('circle', { r: 10, class: 'ix on' }, host);
    const fast = svg('path', { d: 'M-26,44 L0,20 L26,44 L26,34 L0,10 L-26,34 Z', class: 'ix fast' }, host);
    const stateText = $('aoa-state');
    return (aoa, row) => {
      const lit = value('on_ground', row) < 0.5 && value('nose_leg', row) >= 1;
      const band = !lit || !Number.isFinite(aoa) ? 'off' : aoa > 9 ? 'slow' : aoa >= 8 ? 'on speed' : 'fast';
      slow.classList.toggle('lit', band === 'slow');
      on.classList.toggle('lit', band === 'on speed');
      fast.classList.toggle('lit', band === 'fast');
      stateText.textContent = band;
    };
  }

  // Bars: [{ch, label, min, max, vertical}] in one row.
  function bars(host, list) {
    const items = list.map((b) => {
      const box = el('div', { class: 'bar' + (b.vertical === false ? ' h' : '') }, host);
      const track = el('div', { class: 'track' }, box);
      const fill = el('div', { class: 'fill' + (b.centre ? ' centre' : '') }, track);
      el('div', { class: 'blabel', text: b.label }, box);
      if (b.readout !== undefined)
        el('span', { class: 'bval', 'data-ch': b.ch, 'data-digits': String(b.readout), 'data-unit': '' }, box);
      return { b, fill };
    });
    return (row) => items.forEach(({ b, fill }) => {
      const v = value(b.ch, row);
      fill.hidden = !Number.isFinite(v);
      const f = Number.isFinite(v) ? clamp((v - b.min) / (b.max - b.min), 0, 1) : 0;
      const prop = b.vertical === false ? 'width' : 'height';
      if (b.centre) {
        const side = b.vertical === false ? ['left', 'width'] : ['bottom', 'height'];
        fill.style[side[0]] = `${Math.min(f, 0.5) * 100}%`;
        fill.style[side[1]] = `${Math.abs(f - 0.5) * 100}%`;
      } else {
        fill.style[prop] = `${f * 100}%`;
      }
    });
  }

  // The legs (0 up, 1 down) and the surfaces, each with its position as a readout.
  function gearView(host) {
    const legs = [['nose_leg', 'NOSE'], ['left_leg', 'LEFT'], ['right_leg', 'RIGHT']].map(([ch, name]) => {
      const b = el('div', { class: `leg ${ch}` }, host);
      el('span', { class: 'legname', text: name }, b);
      const st = el('span', { class: 'legstate' }, b);
      el('span', { class: 'legpos', 'data-ch': ch, 'data-digits': '2', 'data-unit': '' }, b);
      return { ch, b, st };
    });
    const surf = el('div', { class: 'surfaces' }, host);
    const update = bars(surf, [
      { ch: 'flap_norm', label: 'flaps', min: 0, max: 1, vertical: false, readout: 2 },
      { ch: 'slat_norm', label: 'slats', min: 0, max: 1, vertical: false, readout: 2 },
      { ch: 'speed_brake_norm', label: 'sp. brake', min: 0, max: 1, vertical: false, readout: 2 },
    ]);
    el('div', { class: 'sub', text: '0 up / in .. 1 down / out' }, host);
    return (row) => {
      for (const l of legs) {
        const v = value(l.ch, row);
        const st = v >= 1 ? 'down' : v <= 0 ? 'up' : Number.isFinite(v) ? 'transit' : 'unknown';
        l.b.dataset.state = st;
        l.st.textContent = { down: 'DOWN', up: 'UP', transit: 'TRANSIT', unknown: '' }[st];
      }
      update(row);
    };
  }

  function controlsView(host) {
    const stick = el('div', { class: 'stick', title: 'stick: right and aft are positive roll and pitch' }, host);
    el('span', { class: 'axis-label fwd', text: 'fwd' }, stick);
    el('span', { class: 'axis-label aft', text: 'aft' }, stick);
    const dot = el('div', { class: 'dot' }, stick);
    const rest = el('div', { class: 'levers' }, host);
    const update = bars(rest, [
      { ch: 'throttle_lever', label: 'throttle', min: 0, max: 1 },
      { ch: 'brake_pedals', label: 'brakes', min: 0, max: 1 },
      { ch: 'stabilator_norm', label: 'stab', min: -1, max: 1, centre: true },
    ]);
    const pedals = el('div', { class: 'pedals' }, host);
    const updatePedals = bars(pedals, [{ ch: 'pedals', label: 'pedals, right +', min: -1, max: 1, vertical: false, centre: true }]);
    return (row) => {
      const x = clamp(value('stick_roll', row) || 0, -1, 1), y = clamp(value('stick_pitch', row) || 0, -1, 1);
      dot.style.left = `${50 + x * 45}%`;
      dot.style.top = `${50 + y * 45}%`;
      update(row);
      updatePedals(row);
    };
  }

  // ---- the panel ----

  function buildPanel() {
    views.push(gearView($('gear')));
    for (const dd of document.querySelectorAll('#panel [data-ch]')) {
      const ch = dd.dataset.ch;
      const v = el('span', { class: 'v' }, dd);
      const unit = dd.dataset.unit ?? (units[ch] && !units[ch].includes('..') ? units[ch] : '');
      if (unit) el('span', { class: 'u', text: ` ${unit}` }, dd);
      const digits = Number(dd.dataset.digits);
      views.push((row) => {
        const x = value(ch, row);
        v.textContent = format(x, digits);
        dd.dataset.value = String(x);
      });
    }
    const att = attitude($('g-attitude'));
    views.push((row) => att(value('pitch_deg', row), value('roll_deg', row)));
    const speed = dial($('g-speed'), { min: 0, max: 700, major: 100, minor: 20, unit: 'kt',
                                       label: (v) => String(v / 100) });
    views.push((row) => speed(value('ias_kt', row)));
    const alt = dial($('g-altitude'), {
      min: 0, max: 1000, major: 100, minor: 20, start: 0, sweep: 360, unit: 'ft',
      label: (v) => String(v / 100),
      needles: [{ len: 28, cls: 'needle short', angle: (v) => ((v % 10000) + 10000) % 10000 / 10000 * 360 },
                { len: 46, cls: 'needle', angle: (v) => ((v % 1000) + 1000) % 1000 / 1000 * 360 }],
    });
    views.push((row) => alt(value('altitude_ft', row), value('altitude_ft', row)));
    const vs = dial($('g-vs'), { min: -6000, max: 6000, major: 1000, minor: 500, start: -260, sweep: 340,
                                 unit: 'x1000 ft/min', label: (v) => String(Math.abs(v / 1000)) });
    views.push((row) => vs(value('vs_fpm', row)));
    const hdg = compass($('g-heading'));
    views.push((row) => hdg(value('heading_deg', row)));
    const ix = indexer($('g-aoa'));
    views.push((row) => ix(value('aoa_deg', row), row));
    const eng = dial($('g-engine'), { min: 0, max: 110, major: 10, minor: 5, red: 100, unit: '% N',
                                      label: (v) => (v % 20 === 0 ? String(v) : '') });
    views.push((row) => eng(value('n_pct', row)));
    const egt = dial($('g-egt'), { min: 0, max: 1000, major: 100, minor: 50, red: 700, unit: 'x100 C',
                                   label: (v) => String(v / 100) });
    views.push((row) => egt(value('egt_c', row)));
    let fuelMax = 0;
    if (data.fuel_kg) for (const f of data.fuel_kg) fuelMax = Math.max(fuelMax, f);
    views.push(bars($('b-fuel'), [{ ch: 'fuel_kg', label: `0..${Math.round(fuelMax)} kg`, min: 0, max: fuelMax || 1, vertical: false }]));
    views.push(bars($('b-hyd'), ['hyd1', 'hyd2', 'hyd3'].map((ch, i) => ({ ch, label: String(i + 1), min: 0, max: 3000 }))));
    views.push(bars($('b-elec'), [{ ch: 'dc_a_v', label: 'A', min: 0, max: 30 }, { ch: 'dc_b_v', label: 'B', min: 0, max: 30 }]));
    views.push(controlsView($('controls')));
  }

  function buildLamps() {
    const lamps = meta.lamps.map((l) => {
      const e = el('div', { class: `lamp ${l.kind}${l.used ? '' : ' unused'}`, role: 'listitem',
                            'data-flag': l.flag, title: `flag ${l.flag}: ${l.condition}` },
                   $(`lamps-${l.kind}`));
      el('span', { text: l.name }, e);
      return { l, e, on: null };
    });
    const heads = { warning: 'Warnings', caution: 'Cautions', indication: 'Indications' };
    for (const [kind, text] of Object.entries(heads))
      $(`lamps-${kind}`).insertAdjacentElement('beforebegin', el('h3', { text }));
    views.push((row) => {
      const flags = flagsAt(row);
      for (const lamp of lamps) {
        const on = flags !== null && flags[lamp.l.flag] === '1';
        if (on === lamp.on) continue;
        lamp.on = on;
        lamp.e.classList.toggle('on', on);
        lamp.e.dataset.lit = on ? '1' : '0';
        lamp.e.setAttribute('aria-label', `${lamp.l.name}: ${on ? 'on' : 'off'}`);
      }
    });
  }

  // ---- ground track ----

  function buildTrack() {
    const canvas = $('track');
    const east = data.east_m, north = data.north_m;
    if (!east || !north) {
      canvas.replaceWith(el('p', { class: 'dim', text: 'The time series has no north_m and east_m.' }));
      return;
    }
    let minE = Infinity, maxE = -Infinity, minN = Infinity, maxN = -Infinity;
    for (let i = 0; i < N; ++i) {
      minE = Math.min(minE, east[i]); maxE = Math.max(maxE, east[i]);
      minN = Math.min(minN, north[i]); maxN = Math.max(maxN, north[i]);
    }
    let base = null, map = null;
    const marks = meta.events.filter((e) => /^(lift-off|touchdown)/.test(e.text));
    function layout() {
      const dpr = window.devicePixelRatio || 1;
      const w = canvas.clientWidth, h = canvas.clientHeight;
      canvas.width = Math.round(w * dpr); canvas.height = Math.round(h * dpr);
      const pad = 18;
      const span = Math.max(maxE - minE, maxN - minN, 200);
      const s = Math.min((w - 2 * pad) / Math.max(maxE - minE, 1), (h - 2 * pad) / Math.max(maxN - minN, 1), (w - 2 * pad) / 200);
      const cx = (minE + maxE) / 2, cy = (minN + maxN) / 2;
      map = (e, n) => [(w / 2 + (e - cx) * s) * dpr, (h / 2 - (n - cy) * s) * dpr];
      base = document.createElement('canvas');
      base.width = canvas.width; base.height = canvas.height;
      const g = base.getContext('2d');
      g.strokeStyle = 'rgba(255,255,255,0.07)';
      g.lineWidth = dpr;
      const grid = span > 20000 ? 5000 : span > 4000 ? 1000 : 200;
      for (let x = Math.floor((cx - w / s) / grid) * grid; x < cx + w / s; x += grid) {
        const [px] = map(x, 0); g.beginPath(); g.moveTo(px, 0); g.lineTo(px, base.height); g.stroke();
      }
      for (let y = Math.floor((cy - h / s) / grid) * grid; y < cy + h / s; y += grid) {
        const [, py] = map(0, y); g.beginPath(); g.moveTo(0, py); g.lineTo(base.width, py); g.stroke();
      }
      g.strokeStyle = '#4fc3f7';
      g.lineWidth = 1.5 * dpr;
      g.beginPath();
      for (let i = 0; i < N; ++i) {
        const [x, y] = map(east[i], north[i]);
        if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
      }
      g.stroke();
      g.font = `${10 * dpr}px system-ui, sans-serif`;
      for (const m of marks) {
        const r = rowAt(m.t);
        const [x, y] = map(east[r], north[r]);
        const up = m.text.startsWith('lift-off');
        g.fillStyle = up ? '#81c784' : '#ffb74d';
        g.beginPath(); g.arc(x, y, 3.5 * dpr, 0, 2 * Math.PI); g.fill();
        g.fillText(m.text.split(' ')[0], x + 6 * dpr, y + (up ? -6 : 14) * dpr);
      }
      g.fillStyle = '#9aa4ad';
      g.fillText(`grid ${grid >= 1000 ? grid / 1000 + ' km' : grid + ' m'}`, 6 * dpr, base.height - 6 * dpr);
    }
    const ctx = canvas.getContext('2d');
    new ResizeObserver(() => { layout(); render(); }).observe(canvas);
    layout();
    views.push((row) => {
      if (!base) return;
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(base, 0, 0);
      const [x, y] = map(east[row], north[row]);
      const dpr = window.devicePixelRatio || 1;
      ctx.save();
      ctx.translate(x, y);
      ctx.rotate((value('heading_deg', row) || 0) * Math.PI / 180);
      ctx.fillStyle = '#fff';
      ctx.strokeStyle = '#000';
      ctx.lineWidth = dpr;
      ctx.beginPath();
      ctx.moveTo(0, -9 * dpr); ctx.lineTo(6 * dpr, 7 * dpr); ctx.lineTo(0, 4 * dpr); ctx.lineTo(-6 * dpr, 7 * dpr);
      ctx.closePath(); ctx.fill(); ctx.stroke();
      ctx.restore();
    });
  }

  // ---- charts ----

  function eventColour(text) {
    if (/^light-off/.test(text)) return '#ff8a65';
    if (/^lift-off/.test(text)) return '#81c784';
    if (/^touchdown/.test(text)) return '#ffb74d';
    if (/^(expect|fail)/i.test(text)) return '#e57373';
    return '#b0bec5';
  }

  // An event's name without its figures: "lift-off at 151 kt ..." -> "lift-off".
  function shortLabel(text) {
    const cut = text.split(/:|,| at | after | above /)[0];
    return cut.length > 18 ? cut.slice(0, 17) + '\u2026' : cut;
  }

  // Draws the events as vertical lines with a short label at the top.
  function eventsPlugin() {
    return {
      hooks: {
        draw: (u) => {
          const ctx = u.ctx, dpr = window.devicePixelRatio || 1;
          const { left, top, width, height } = u.bbox;
          const [x0, x1] = [u.scales.x.min, u.scales.x.max];
          ctx.save();
          ctx.font = `${9.5 * dpr}px system-ui, sans-serif`;
          ctx.textAlign = 'left';
          ctx.textBaseline = 'bottom';
          ctx.setLineDash([4 * dpr, 3 * dpr]);
          ctx.lineWidth = dpr;
          let lastLabel = -Infinity;
          for (const e of meta.events) {
            if (e.t < x0 || e.t > x1) continue;
            const x = Math.round(u.valToPos(e.t, 'x', true));
            ctx.strokeStyle = eventColour(e.text);
            ctx.beginPath(); ctx.moveTo(x, top); ctx.lineTo(x, top + height); ctx.stroke();
            if (x - lastLabel > 14 * dpr && x < left + width - 4) {
              ctx.save();
              ctx.translate(x + 3 * dpr, top + 4 * dpr);
              ctx.rotate(Math.PI / 2);
              const label = shortLabel(e.text);
              ctx.setLineDash([]);
              ctx.lineWidth = 3 * dpr;
              ctx.strokeStyle = 'rgba(26,32,39,0.85)';
              ctx.strokeText(label, 0, 0);
              ctx.fillStyle = eventColour(e.text);
              ctx.fillText(label, 0, 0);
              ctx.restore();
              lastLabel = x;
            }
          }
          ctx.restore();
        },
      },
    };
  }

  let zoom = null;  // [min, max] shared by every chart
  function zoomAll(range) {
    zoom = range;
    for (const c of charts) c.u.setScale('x', range ? { min: range[0], max: range[1] } : { min: T[0], max: T[N - 1] });
  }

  function makeChart(host, channels, height, opts = {}) {
    const unitList = [...new Set(channels.map((c) => units[c] || ''))];
    const axisFor = (unit, i) => ({
      scale: unit || '_',
      side: i === 0 ? 3 : 1,
      show: i < 2,
      label: unit,
      labelSize: 16,
      size: 52,
      stroke: '#9aa4ad',
      grid: { show: i === 0, stroke: 'rgba(255,255,255,0.08)', width: 1 },
      ticks: { stroke: 'rgba(255,255,255,0.15)', width: 1 },
      font: '11px system-ui, sans-serif',
      labelFont: '11px system-ui, sans-serif',
    });
    const u = new uPlot({
      width: Math.max(200, host.clientWidth),
      height,
      class: 'chart',
      cursor: { sync: { key: 'replay' }, drag: { x: true, y: false, setScale: false }, points: { size: 5 } },
      select: { show: true },
      legend: { show: opts.legend !== false, live: true },
      scales: Object.fromEntries([['x', { time: false }], ...unitList.map((un) => [un || '_', { auto: true }])]),
      axes: [
        { stroke: '#9aa4ad', grid: { stroke: 'rgba(255,255,255,0.08)', width: 1 },
          ticks: { stroke: 'rgba(255,255,255,0.15)', width: 1 }, label: 'time (s)', labelSize: 16,
          font: '11px system-ui, sans-serif', labelFont: '11px system-ui, sans-serif' },
        ...unitList.map(axisFor),
      ],
      series: [
        { label: 't (s)', value: (u, v) => (v == null ? '' : v.toFixed(2)) },
        ...channels.map((c, i) => ({
          label: `${c}${units[c] ? ` (${units[c]})` : ''}`,
          scale: units[c] || '_',
          stroke: opts.colours ? opts.colours[i] : palette[(charts.length + i) % palette.length],
          width: 1.5,
          value: (u, v) => (v == null ? '' : format(v, Math.abs(v) >= 100 ? 0 : Math.abs(v) >= 1 ? 2 : 4)),
        })),
      ],
      plugins: [eventsPlugin()],
      hooks: {
        setSelect: [(u) => {
          if (u.select.width > 4) zoomAll([u.posToVal(u.select.left, 'x'), u.posToVal(u.select.left + u.select.width, 'x')]);
          u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
        }],
      },
    }, [T, ...channels.map((c) => data[c] || new Float64Array(N).fill(NaN))], host);
    const cursorLine = el('div', { class: 'now' }, u.over);
    let down = null;
    u.over.addEventListener('mousedown', (e) => { down = e.clientX; });
    u.over.addEventListener('mouseup', (e) => {
      if (down !== null && Math.abs(e.clientX - down) < 4) {
        const r = u.over.getBoundingClientRect();
        setTime(u.posToVal(e.clientX - r.left, 'x'));
      }
      down = null;
    });
    u.over.addEventListener('dblclick', () => zoomAll(null));
    const chart = { u, host, channels, place: () => {
      host.dataset.xmin = String(u.scales.x.min);
      host.dataset.xmax = String(u.scales.x.max);
      const t = T[Math.max(state.row, 0)];
      const x = u.valToPos(t, 'x');
      cursorLine.style.display = t < u.scales.x.min || t > u.scales.x.max ? 'none' : '';
      cursorLine.style.transform = `translateX(${x}px)`;
    } };
    u.hooks.setScale = [() => chart.place()];
    new ResizeObserver(() => {
      const w = Math.max(200, host.clientWidth);
      if (Math.abs(w - u.width) > 1) { u.setSize({ width: w, height }); chart.place(); }
    }).observe(host);
    charts.push(chart);
    if (zoom) u.setScale('x', { min: zoom[0], max: zoom[1] });
    chart.place();
    return chart;
  }

  const DEFAULT_CHARTS = [
    ['ias_kt', 'tas_kt', 'groundspeed_kt'], ['altitude_ft', 'height_ft'], ['vs_fpm'],
    ['pitch_deg', 'roll_deg', 'aoa_deg'], ['n_pct', 'n1_pct', 'egt_c'],
    ['stick_pitch', 'stick_roll', 'pedals', 'throttle_lever'],
    ['nose_leg', 'flap_norm', 'speed_brake_norm'],
  ];

  function addChartCard(channels) {
    channels = channels.filter((c) => data[c]);
    if (channels.length === 0) return;
    const card = el('div', { class: 'card chartcard' }, $('chart-list'));
    const head = el('div', { class: 'charthead' }, card);
    el('h3', { text: channels.join(', ') }, head);
    const add = el('select', { 'aria-label': 'Add a channel to this chart' }, head);
    fillChannelSelect(add, '+ channel');
    const close = el('button', { type: 'button', class: 'close', 'aria-label': 'Remove this chart', text: '\u00d7' }, head);
    const host = el('div', { class: 'charthost' }, card);
    const chart = makeChart(host, channels, 170);
    const remove = () => {
      chart.u.destroy();
      charts.splice(charts.indexOf(chart), 1);
      card.remove();
    };
    close.addEventListener('click', remove);
    add.addEventListener('change', () => {
      const c = add.value;
      if (!c) return;
      const next = channels.includes(c) ? channels : [...channels, c];
      const before = card.nextSibling;
      remove();
      addChartCard(next);
      if (before) $('chart-list').insertBefore($('chart-list').lastChild, before);
    });
  }

  function fillChannelSelect(select, prompt) {
    el('option', { value: '', text: prompt }, select);
    for (const col of meta.columns)
      if (col.name !== 'time_s')
        el('option', { value: col.name, text: `${col.name}${col.unit ? ` (${col.unit})` : ''}` }, select);
  }

  function buildCharts() {
    if (data.altitude_ft) {
      const profile = makeChart($('profile'), ['altitude_ft'], 180, { legend: false, colours: ['#4fc3f7'] });
      const dot = el('div', { class: 'nowdot' }, profile.u.over);
      const placeLine = profile.place;
      profile.place = () => {
        placeLine();
        const row = Math.max(state.row, 0);
        const y = profile.u.valToPos(value('altitude_ft', row), units.altitude_ft || '_');
        dot.style.transform = `translate(${profile.u.valToPos(T[row], 'x')}px, ${y}px)`;
      };
    } else {
      el('p', { class: 'dim', text: 'The time series has no altitude_ft.' }, $('profile'));
    }
    for (const c of DEFAULT_CHARTS) addChartCard(c);
    const add = $('add-chart');
    fillChannelSelect(add, 'a channel...');
    add.addEventListener('change', () => {
      if (add.value) addChartCard([add.value]);
      add.value = '';
    });
    $('reset-zoom').addEventListener('click', () => zoomAll(null));
    views.push(() => charts.forEach((c) => c.place()));
  }

  function buildReport() {
    $('name').textContent = meta.name;
    $('scenario').textContent = (meta.scenario || meta.csv).split('/').pop();
    $('scenario').title = meta.scenario || meta.csv;
    const list = $('events');
    for (const e of meta.events) {
      const li = el('li', {}, list);
      li.style.setProperty('--c', eventColour(e.text));
      const b = el('button', { type: 'button', class: 'evtime', text: `${e.t.toFixed(1)} s` }, li);
      el('span', { text: ` ${e.text}` }, li);
      b.addEventListener('click', () => setTime(e.t));
    }
    if (meta.events.length === 0) el('li', { text: '(none recorded)' }, list);
    $('summary').textContent = meta.summary || '(no summary beside the time series)';
  }

  // ---- time ----

  function render() {
    const row = state.row < 0 ? 0 : state.row;
    for (const v of views) v(row);
  }

  function setTime(t, { fromHash = false, playing = false } = {}) {
    if (!Number.isFinite(t)) return;
    state.t = clamp(t, T[0], T[N - 1]);
    const row = rowAt(state.t);
    const slider = $('slider');
    if (row !== state.row) {
      state.row = row;
      slider.value = String(row);
      render();
    }
    const shown = `${T[row].toFixed(1)} s`;
    $('time').textContent = shown;
    slider.setAttribute('aria-valuetext', shown);
    const now = performance.now();
    if (!fromHash && (!playing || now - state.hashAt > 500)) {
      state.hashAt = now;
      history.replaceState(null, '', `#t=${Number(state.t.toFixed(3))}`);
    }
  }

  function hashTime() {
    const m = /(?:^#|&)t=([-+0-9.eE]+)/.exec(location.hash);
    return m ? Number.parseFloat(m[1]) : NaN;
  }

  function play(on) {
    state.playing = on && state.t < T[N - 1];
    const b = $('play');
    b.textContent = state.playing ? '\u275a\u275a' : '\u25b6';
    b.setAttribute('aria-label', state.playing ? 'Pause' : 'Play');
    b.setAttribute('aria-pressed', state.playing ? 'true' : 'false');
    document.body.dataset.playing = state.playing ? '1' : '0';
    if (state.playing) {
      state.last = performance.now();
      requestAnimationFrame(tick);
    } else {
      setTime(state.t);
    }
  }

  function tick(now) {
    if (!state.playing) return;
    const dt = Math.min(0.25, Math.max(0, (now - state.last) / 1000));
    state.last = now;
    setTime(state.t + dt * state.speed, { playing: true });
    if (state.t >= T[N - 1]) play(false); else requestAnimationFrame(tick);
  }

  function step(rows) {
    const row = clamp(state.row + rows, 0, N - 1);
    setTime(T[row]);
  }

  function bindControls() {
    const slider = $('slider');
    slider.max = String(N - 1);
    slider.addEventListener('input', () => setTime(T[Number(slider.value)]));
    $('play').addEventListener('click', () => play(!state.playing));
    const speed = $('speed');
    state.speed = Number(speed.value);
    speed.addEventListener('change', () => { state.speed = Number(speed.value); });
    const period = N > 1 ? (T[N - 1] - T[0]) / (N - 1) : 1;
    document.addEventListener('keydown', (e) => {
      const tag = e.target.tagName;
      if (tag === 'SELECT' || (tag === 'INPUT' && e.target.type !== 'range') || e.altKey || e.ctrlKey || e.metaKey) return;
      if (e.key === ' ') {
        if (tag === 'BUTTON') return;  // the button's own click toggles
        play(!state.playing);
      } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
        const dir = e.key === 'ArrowRight' ? 1 : -1;
        step(e.shiftKey ? dir * Math.max(1, Math.round(10 / period)) : dir);
      } else if (e.key === 'Home') setTime(T[0]);
      else if (e.key === 'End') setTime(T[N - 1]);
      else return;
      e.preventDefault();
    });
    window.addEventListener('hashchange', () => setTime(hashTime(), { fromHash: true }));
  }

  async function start() {
    try {
      performance.mark('start'); await decode(); performance.mark('decoded');
    } catch (err) {
      $('loading').textContent = `This page's data cannot be read: ${err.message}`;
      throw err;
    }
    $('loading').hidden = true;
    $('main').hidden = false;
    buildReport(); performance.mark('buildReport');
    buildPanel(); performance.mark('buildPanel');
    buildLamps(); performance.mark('buildLamps');
    buildTrack(); performance.mark('buildTrack');
    buildCharts(); performance.mark('buildCharts');
    bindControls(); performance.mark('bindControls');
    const t = hashTime();
    setTime(Number.isFinite(t) ? t : T[0], { fromHash: true });
    document.body.dataset.ready = '1';
    document.body.dataset.loadMs = performance.now().toFixed(0);
  }

  start();
})();
