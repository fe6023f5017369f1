// The report page of 1 GB of logs (made by dizez_bench's BM_LogReportPage)
// loaded from file:// in Debian's Chromium (puppeteer-core): how soon it is
// first painted (first contentful paint) and its script has drawn the view
// (body[data-ready]), in milliseconds from the start of the navigation, the
// fastest of three loads, each in a fresh tab. Ends with the target lines
// of bench/target_line.h; exits 1 when one is missed.
// Usage: NODE_PATH=build-bench/report-test/node_modules node report_paint.js PAGE
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

async function main() {
  const page = path.resolve(process.argv[2]);
  const chromium = (process.env.PATH || '').split(':').map((d) => path.join(d, 'chromium'))
    .find((p) => fs.existsSync(p));
  if (!chromium) throw new Error('chromium is not on PATH');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dizez-paint-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
                                          userDataDir: profile, defaultViewport: {width: 1280, height: 1000}});
  let paint = Infinity, ready = Infinity;
  try {
    for (let k = 0; k < 3; k++) {
      // A context of its own, in front: a tab behind others is not painted.
      const context = await browser.createBrowserContext();
      const tab = await context.newPage();
      await tab.bringToFront();
      await tab.goto('file://' + page, {waitUntil: 'load', timeout: 60000});
      await tab.waitForSelector('body[data-ready="1"]', {timeout: 60000});
      // The paint's entry comes once the frame is shown, which may be after.
      await tab.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0,
                                {timeout: 60000});
      const [p, r] = await tab.evaluate(() => {
        const fcp = performance.getEntriesByName('first-contentful-paint')[0];
        return [fcp ? fcp.startTime : NaN, +document.body.getAttribute('data-ready-ms')];
      });
      if (!(p > 0) || !(r > 0)) throw new Error(`no paint measured (${p}, ${r})`);
      paint = Math.min(paint, p);
      ready = Math.min(ready, r);
      await context.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(`paint: first contentful paint ${paint.toFixed(1)} ms, view drawn ${ready.toFixed(1)} ms`);
  let missed = 0;
  // The lines of bench/target_line.h.
  const target = (name, value, limit) => {
    const line = `ratio ${name} ${value.toFixed(2)} target ${limit.toFixed(2)}`;
    if (value <= limit) return console.log(line);
    console.log(`${line} missed: ${value.toFixed(3)}`);
    missed++;
  };
  console.log(`info log_report_page_bytes ${fs.statSync(page).size.toFixed(2)}`);
  // Painted within a second, drawn by its script within two.
  target('log_report_first_paint_1GB_ms', paint, 1000);
  target('log_report_view_drawn_1GB_ms', ready, 2000);
  process.exit(missed ? 1 : 0);
}

main().catch((e) => {
  console.log('ratio log_report_first_paint_1GB_ms not-measured target 1000.00');
  console.error(String(e && e.stack || e));
  process.exit(1);
});
