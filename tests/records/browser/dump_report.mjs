// Opens a report page in Debian's chromium (headless, through playwright-core,
// which never downloads a browser of its own), waits until its drawing script
// is done, keeps a screenshot and prints what the page drew as JSON: every
// chart's datasets as Chart.js holds them, its axes, the page's messages,
// and every script error, console error and network request it made.
//
//   node dump_report.mjs PAGE.html SCREENSHOT.png
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [page, screenshot] = process.argv.slice(2);
const profile = mkdtempSync(join(tmpdir(), 'vantrel-report-chromium-'));
const found = { errors: [], requests: [] };
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.VANTREL_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  timeout: 60000,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  viewport: { width: 1400, height: 900 },
});
try {
  const tab = browser.pages()[0] || await browser.newPage();
  tab.on('pageerror', (e) => found.errors.push('page error: ' + e.message));
  tab.on('console', (m) => { if (m.type() === 'error') found.errors.push('console: ' + m.text()); });
  tab.on('request', (r) => { if (!r.url().startsWith('file:')) found.requests.push(r.url()); });
  await tab.goto(pathToFileURL(resolve(page)).href, { timeout: 60000 });
  await tab.waitForFunction(() => document.body.dataset.report !== 'loading', null, { timeout: 60000 });
  Object.assign(found, await tab.evaluate(() => ({
    state: document.body.dataset.report,
    empty: document.body.dataset.empty === 'true',
    about: document.getElementById('about').textContent,
    messages: [...document.querySelectorAll('p.none')].map((p) => p.textContent),
    leftOut: [...document.querySelectorAll('#left-out tr')].slice(1).map((tr) => [...tr.children].map((td) => td.textContent)),
    tables: document.querySelectorAll('table').length,
    charts: [...document.querySelectorAll('figure[data-chart]')].map((f) => {
      const canvas = f.querySelector('canvas');
      const chart = Chart.getChart(canvas);
      return {
        id: f.dataset.chart,
        points: Number(f.dataset.points),
        title: f.querySelector('h3').textContent,
        width: canvas.width,
        height: canvas.height,
        tableRows: f.querySelectorAll('.numbers tr').length - 1,
        legend: chart.legend.legendItems.map((i) => i.text),
        axes: Object.fromEntries(Object.entries(chart.scales).map(([k, s]) => [k, s.options.title.text])),
        labels: chart.data.labels || [],
        datasets: chart.data.datasets.map((d) => ({ label: d.label, type: d.type || chart.config.type, data: d.data })),
        // Elements Chart.js laid out for the points: drawn, not only held.
        elements: chart.data.datasets.map((_, i) => chart.getDatasetMeta(i).data
          .filter((e) => Number.isFinite(e.x) && Number.isFinite(e.y)).length),
      };
    }),
  })));
  await tab.screenshot({ path: screenshot, fullPage: true });
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
process.stdout.write(JSON.stringify(found, null, 1) + '\n');
