// Browser test of vantrel-records report: loads real result files into a
// SQLite database with the real program, writes the report and opens it in
// Debian's chromium (dump_report.mjs), then checks what the page drew:
// every chart holds and lays out its data points, no script or console
// error, no network request; the screenshot stays in the build tree.
//
//   node report_browser_test.mjs CASE VANTREL_RECORDS DATA_DIR WORK_DIR [RESULT_FILE]
// CASE: real-runs, one-host, empty, narrowed-out, hostile, full-run (RESULT_FILE:
// the end-to-end full run's result file).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [kase, tool, data, work, resultFile] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const dir = join(work, kase);
rmSync(dir, { recursive: true, force: true });
mkdirSync(dir, { recursive: true });
const db = join(dir, 'records.sqlite');
const run = (args) => execFileSync(tool, args, { encoding: 'utf8', timeout: 120000 });
const load = (name, file) => run(['load', db, name, join(data, file)]);

function open(reportArgs = []) {
  const page = join(dir, 'report.html');
  run(['report', db, page, ...reportArgs]);
  const size = statSync(page).size;
  const found = JSON.parse(execFileSync(process.execPath, [join(here, 'dump_report.mjs'), page,
    join(work, `report-${kase}.png`)], { encoding: 'utf8', timeout: 180000 }));
  assert.deepEqual(found.errors, [], 'script or console errors');
  assert.deepEqual(found.requests, [], 'the page must need no network');
  assert.equal(found.state, 'drawn');
  for (const c of found.charts) {
    assert.ok(c.points > 0, `${c.id}: no data points`);
    assert.equal(c.elements.reduce((a, b) => a + b, 0), c.points, `${c.id}: points not laid out`);
    assert.ok(c.width > 100 && c.height > 100, `${c.id}: canvas ${c.width}x${c.height}`);
    assert.ok(c.tableRows > 0, `${c.id}: no numbers beside the chart`);
    assert.ok(c.axes.x && c.axes.y, `${c.id}: axes without titles`);
    assert.ok(c.legend.length > 0, `${c.id}: no legend`);
  }
  console.log(`${kase}: ${size} bytes, charts: ${found.charts.map((c) => c.id + '=' + c.points).join(' ')}`);
  return { found, chart: (id) => found.charts.find((c) => c.id === id), size };
}
const dataset = (chart, label) => chart.datasets.find((d) => d.label === label);
const ids = (found) => found.charts.map((c) => c.id);
const byTitle = (found, start) => found.charts.find((c) => c.title.startsWith(start));

const cases = {
  'real-runs': () => {
    load('sandbox_8', 'sandbox-8-cycles.txt');
    load('restarted', 'sandbox-restarted.txt');
    load('odd', 'real-client-odd-names.txt');
    const { found, chart } = open();
    for (const id of ['hosts', 'timeline-0', 'timeline-1', 'timeline-2', 'final-times', 'peak-working-set',
      'cpu-efficiency', 'new-work', 'app-downloads', 'working-set-0', 'cpu-time-0', 'slot-0']) {
      assert.ok(ids(found).includes(id), `chart ${id} missing`);
    }
    assert.deepEqual(found.messages, []);
    const eight = byTitle(found, 'Run sandbox_8 ');
    assert.equal(dataset(eight, 'cycle').data.length, 8);
    assert.equal(dataset(eight, 'Vantrel restart').data.length, 0);
    assert.deepEqual(dataset(eight, 'Sandbox Project').data.map((d) => d.y).sort(),
      ['full_wu_0', 'half_wu_0', 'new_wu_0', 'vantrel_wu_0']);
    const half = dataset(eight, 'Sandbox Project').data.find((d) => d.y === 'half_wu_0');
    assert.deepEqual(half.x, [1797418266, 1797418288]);
    const restarted = byTitle(found, 'Run restarted ');
    assert.equal(dataset(restarted, 'cycle').data.length, 6);
    assert.deepEqual(dataset(restarted, 'Vantrel restart').data, [{ x: 1797418522, y: 'Vantrel restarts' }]);
    const odd = byTitle(found, 'Run odd ');
    assert.equal(odd.datasets[0].label, 'Proj \'single\' "double" [0] (p) é中');
    // full_wu_0, the latest finished task with series: 5 samples each.
    assert.deepEqual(chart('working-set-0').datasets[0].data.map((p) => Math.round(p.y * 1048576)),
      [0, 0, 23040000, 34560000, 34560000]);
    assert.deepEqual(dataset(chart('cpu-time-0'), 'CPU time').data.map((p) => p.y), [0, 2, 5, 9, 12]);
    assert.deepEqual(dataset(chart('cpu-time-0'), 'final CPU time').data, [{ x: 29.224052, y: 13.86172 }]);
    assert.equal(chart('hosts').labels.length, 2);
    assert.deepEqual(dataset(chart('hosts'), 'runs loaded').data, [1, 2]);
    assert.equal(chart('final-times').points, 3);
    assert.deepEqual(chart('new-work').datasets.map((d) => [d.label, d.data]),
      [['Sandbox Project: Worker (worker)', [1]]]);
    assert.equal(chart('app-downloads').points, 4);
    assert.equal(chart('cpu-efficiency').datasets.reduce((n, d) => n + d.data.reduce((a, b) => a + b, 0), 0), 3);
  },
  'one-host': () => {
    load('sandbox_8', 'sandbox-8-cycles.txt');
    const { found } = open();
    assert.ok(!ids(found).includes('hosts'));
    assert.match(found.messages.join('\n'), /one host \(host 4242\)/);
    assert.ok(ids(found).includes('timeline-0') && ids(found).includes('peak-working-set'));
  },
  'empty': () => {
    run(['load', db, '--error', '1', 'lost_wu', '7', '0']);
    const { found } = open();
    assert.equal(found.empty, true);
    assert.deepEqual(found.charts, []);
    assert.match(found.messages.join('\n'), /holds no loaded result file/);
  },
  'narrowed-out': () => {
    load('sandbox_8', 'sandbox-8-cycles.txt');
    const { found } = open(['--project', 'No Such Project']);
    assert.deepEqual(found.charts, []);
    assert.match(found.messages.join('\n'), /No run of this database matches/);
  },
  // Values that used to blank the page (a time past a date's range), hang
  // the browser (a CPU ratio of a million bins) or overflow its stack (a
  // run of more tasks than a spread takes): the page draws, caps the lists
  // and counts what it left out.
  'hostile': () => {
    const d = ';cpu;P;app|App;x86_64-pc-linux-gnu;';
    const tasks = 150000;
    const lines = ['10:00:00 (100): method 3;2098', 'Longueur_wu;40', 'Credit_cycle;7.000000;8',
      '10:00:00 (100): cycle1', 'hostid;9', 'p_model;cpu;4;4'];
    for (let i = 0; i < tasks; i++) lines.push(`${1797418000 + i};resources;t${i}${d};1 CPUs`);
    lines.push('10:00:05 (100): cycle2', `10000000000000;resources;far_future${d};1 CPUs`);
    for (let i = 0; i < 50; i++) {
      const t = 1797568000 + i;
      lines.push(`${t};conso|t${i}${d};1048576;2097152`,
        `${t};duree|t${i}${d};${i === 0 ? '1000000' : i === 1 ? '1e20' : '2.5'};1.000000;`,
        `${t};run;t${i}${d};3;1 CPUs;`);
    }
    lines.push(`1797418050;New_wu;P;app|App;9223372036854775807`, `1797418060;New_wu;P;app|App;9223372036854775807`);
    const file = join(dir, 'hostile.txt');
    writeFileSync(file, lines.join('\n') + '\n');
    run(['load', db, 'hostile', file]);
    const { found, chart } = open();
    const run0 = byTitle(found, 'Run hostile ');
    assert.match(run0.title, /the first 300 of 150000 tasks drawn/);
    assert.equal(dataset(run0, 'P').data.length, 300);
    assert.ok(chart('cpu-efficiency').labels.length <= 41, 'efficiency bins');
    assert.equal(chart('cpu-efficiency').datasets.reduce((n, x) => n + x.data.reduce((a, b) => a + b, 0), 0), 48);
    assert.deepEqual(found.leftOut.map((r) => r[0].split(' ')[0] + '=' + r[1]).sort(),
      ['finished=2', 'task=149700', 'tasks=1']);
  },
  'full-run': () => {
    run(['load', db, 'full_run', resultFile]);
    const { found } = open();
    assert.ok(ids(found).includes('timeline-0') && ids(found).includes('working-set-0'),
      'the full run accounts finished tasks with their series');
  },
};
assert.ok(cases[kase], `unknown case ${kase}`);
cases[kase]();
