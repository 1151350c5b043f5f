#!/usr/bin/env node
// Makes the replay page of one run: a single HTML file that holds the run's time series,
// its events and summary, the page's script and the chart library, and opens from the file
// system with nothing else.
//
//   node replay/make_page.mjs RUN.csv [--out RUN.html] [--events FILE] [--summary FILE]
//
// By default the events and the summary are RUN_events.csv and RUN_summary.txt beside the
// CSV (the offline host writes both). Without the events file the events are read from the
// summary; without either, that part of the page stays empty.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { LAMPS } from './lamps.mjs';
import { unitOf } from './channels.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function fail(message) {
  process.stderr.write(`make_page: ${message}\n`);
  process.exit(1);
}

function parseArgs(argv) {
  const args = { csv: null, out: null, events: null, summary: null };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) fail(`${a} needs a file`);
      return argv[++i];
    };
    if (a === '--out') args.out = value();
    else if (a === '--events') args.events = value();
    else if (a === '--summary') args.summary = value();
    else if (a === '--help' || a === '-h') {
      process.stdout.write(
        'usage: make_page.mjs RUN.csv [--out RUN.html] [--events FILE] [--summary FILE]\n');
      process.exit(0);
    } else if (a.startsWith('-')) fail(`unknown option ${a}`);
    else if (args.csv === null) args.csv = a;
    else fail(`one CSV at a time, found '${a}' too`);
  }
  if (args.csv === null) fail('needs the CSV of a run');
  const stem = args.csv.replace(/\.csv$/, '');
  args.out ??= `${stem}.html`;
  args.events ??= `${stem}_events.csv`;
  args.summary ??= `${stem}_summary.txt`;
  return args;
}

function cellValue(text) {
  if (/^[+-]?inf/i.test(text)) return text[0] === '-' ? -Infinity : Infinity;
  return Number.parseFloat(text);  // NaN for "nan", "-nan" and an empty cell
}

// Decimal places that hold the cell exactly, or -1 when it needs an exponent (or is not a
// plain number).
function decimalsOf(text) {
  if (!/^-?\d+(\.\d*)?$/.test(text)) return -1;
  const dot = text.indexOf('.');
  return dot < 0 ? 0 : text.length - dot - 1;
}

const MAX_DECIMALS = 6;
const INT_LIMIT = 2 ** 31 - 1;

// One column as 4-byte words: scaled integers as differences from the row before ('i',
// exact for the CSV's text), else float32 ('f', which holds the CSV's six significant
// digits). The words' bytes are stored in four planes, so that the small differences
// compress well.
function encodeColumn(cells, bytes, offset) {
  const n = cells.length;
  let decimals = 0;
  for (const c of cells) {
    const d = decimalsOf(c);
    if (d < 0 || d > MAX_DECIMALS) { decimals = -1; break; }
    if (d > decimals) decimals = d;
  }
  const words = new Uint32Array(n);
  let kind = 'f';
  if (decimals >= 0) {
    const scale = 10 ** decimals;
    const ints = cells.map((c) => Math.round(cellValue(c) * scale));
    if (ints.every((v) => Math.abs(v) <= INT_LIMIT / 2)) {
      kind = 'i';
      let previous = 0;
      for (let i = 0; i < n; ++i) {
        words[i] = (ints[i] - previous) >>> 0;
        previous = ints[i];
      }
    }
  }
  if (kind === 'f') {
    const floats = new Float32Array(words.buffer);
    for (let i = 0; i < n; ++i) floats[i] = cellValue(cells[i]);
  }
  for (let i = 0; i < n; ++i) {
    const w = words[i];
    bytes[offset + i] = w & 0xff;
    bytes[offset + n + i] = (w >>> 8) & 0xff;
    bytes[offset + 2 * n + i] = (w >>> 16) & 0xff;
    bytes[offset + 3 * n + i] = w >>> 24;
  }
  return kind === 'i' ? { kind, decimals } : { kind };
}

function readTimeSeries(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'latin1');
  } catch (e) {
    fail(`cannot read ${file}: ${e.message}`);
  }
  const lines = text.split('\n').filter((l) => l.length > 0);
  if (lines.length < 2) fail(`${file} holds no samples`);
  const header = lines[0].split(',');
  const flagColumn = header.indexOf('flags');
  const names = header.filter((_, j) => j !== flagColumn);
  const rows = lines.length - 1;
  const cells = names.map(() => new Array(rows));
  const flagChanges = [];
  let lastFlags = null;
  for (let i = 0; i < rows; ++i) {
    const parts = lines[i + 1].split(',');
    if (parts.length !== header.length)
      fail(`${file}:${i + 2}: ${parts.length} columns, the header has ${header.length}`);
    let k = 0;
    for (let j = 0; j < parts.length; ++j) {
      if (j === flagColumn) {
        const flags = parts[j].replace(/^f/, '');
        if (flags !== lastFlags) flagChanges.push([i, flags]);
        lastFlags = flags;
      } else {
        cells[k++][i] = parts[j];
      }
    }
  }
  const bytes = new Uint8Array(names.length * rows * 4);
  const columns = names.map((name, j) => ({
    name,
    unit: unitOf(name),
    ...encodeColumn(cells[j], bytes, j * rows * 4),
  }));
  return { rows, columns, flagChanges: flagColumn < 0 ? null : flagChanges, bytes };
}

// The offline host's events file: a header, then "time_s,text" with the text quoted.
function readEvents(file) {
  const events = [];
  const lines = fs.readFileSync(file, 'utf8').split('\n').slice(1);
  for (const line of lines) {
    const comma = line.indexOf(',');
    if (comma < 0) continue;
    let text = line.slice(comma + 1);
    if (text.startsWith('"') && text.endsWith('"')) text = text.slice(1, -1).replace(/""/g, '"');
    events.push({ t: Number.parseFloat(line.slice(0, comma)), text });
  }
  return events;
}

// Without an events file, the events as the summary lists them (to a tenth of a second):
// the lines under "Events" up to the first blank one.
function eventsFromSummary(summary) {
  const block = /\nEvents\n((?:.+\n?)*)/.exec(summary);
  if (!block) return [];
  return block[1].split('\n').map((l) => /^\s*(-?[\d.]+) s {2}(.*)$/.exec(l))
    .filter(Boolean).map((m) => ({ t: Number.parseFloat(m[1]), text: m[2] }));
}

// JSON that is safe inside a script element.
function scriptJson(value) {
  return JSON.stringify(value).replace(/</g, '\\u003c');
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const series = readTimeSeries(args.csv);
  const summary = fs.existsSync(args.summary) ? fs.readFileSync(args.summary, 'utf8') : '';
  const scenarioLine = /Scenario (.*?): [\d.]+ s flown/.exec(summary);
  const scenarioPath = scenarioLine ? scenarioLine[1] : '';
  const name = path.basename(args.csv).replace(/\.csv$/, '');
  const meta = {
    name,
    scenario: scenarioPath,
    csv: path.basename(args.csv),
    rows: series.rows,
    columns: series.columns,
    flags: series.flagChanges,
    lamps: LAMPS,
    events: fs.existsSync(args.events) ? readEvents(args.events) : eventsFromSummary(summary),
    summary,
  };
  const data = zlib.gzipSync(series.bytes, { level: 9 }).toString('base64');

  const read = (p) => fs.readFileSync(path.join(here, p), 'utf8');
  const uplot = path.join('node_modules', 'uplot', 'dist');
  if (!fs.existsSync(path.join(here, uplot)))
    fail(`the chart library is missing in ${path.join(here, uplot)}: run scripts/setup.sh`);
  const parts = {
    TITLE: `${name} - replay`.replace(/[<&]/g, ''),
    STYLE: read(path.join(uplot, 'uPlot.min.css')) + '\n' + read('page/replay.css'),
    SCRIPT: read(path.join(uplot, 'uPlot.iife.min.js')) + '\n' + read('page/replay.js'),
    META: scriptJson(meta),
    DATA: data,
  };
  const html = read('page/replay.html').replace(/@@(\w+)@@/g, (whole, key) =>
    key in parts ? parts[key] : whole);
  const tmp = `${args.out}.tmp${process.pid}`;
  fs.writeFileSync(tmp, html);
  fs.renameSync(tmp, args.out);
}

main();
