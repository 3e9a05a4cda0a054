// Opens a preview address in headless Chromium with the Ruffle runtime and
// checks that the movie loads and plays: the picture changes over time and
// nothing goes wrong on the way (no script error, no failed request).
//   node play_check.js URL SCREENSHOT.png swf|player
// Prints one JSON object; exits 0 when the movie played.
'use strict';
const { chromium } = require('playwright-core');

const [url, screenshotPath, kind] = process.argv.slice(2);
const FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=no-user-gesture-required',
];
const PLAYER = 'ruffle-embed, ruffle-object';

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function main() {
  const problems = [];
  const report = { loaded: false, clicked: false, distinctPictures: 0, problems, cancelled: [] };
  // Playwright gives every launch a fresh profile folder of its own.
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: FLAGS });
  try {
    const page = await browser.newPage();
    page.on('console', (message) => {
      // The browser asks every server for /favicon.ico, outside the preview's token.
      const from = new URL(message.location().url || url);
      if (message.type() === 'error' && from.pathname !== '/favicon.ico') {
        problems.push(`console: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => problems.push(`script: ${error.message}`));
    page.on('requestfailed', (request) => {
      // The runtime cancels loads it no longer needs; that is not a failure.
      const reason = (request.failure() || {}).errorText;
      if (reason === 'net::ERR_ABORTED') {
        report.cancelled.push(request.url());
      } else {
        problems.push(`request failed: ${request.url()} ${reason}`);
      }
    });
    page.on('response', (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
    });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction((selector) => {
      const element = document.querySelector(selector);
      const player = element && (typeof element.ruffle === 'function' ? element.ruffle() : element);
      return player && player.readyState === 2;
    }, PLAYER, { timeout: 60000 });
    report.loaded = true;
    const movie = page.locator(PLAYER).first();
    if (kind === 'player') {
      // The player shows its poster until someone clicks the picture. The
      // first pointer over the movie opens Ruffle's notice that the browser
      // draws without a graphics card (as here): close it, as a person would.
      const box = await movie.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 3);
      const notice = movie.locator('#hardware-acceleration-modal');
      await sleep(500);
      if (await notice.isVisible()) await notice.locator('.close-modal').first().click();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 3);
      report.clicked = true;
    }
    await sleep(1500);
    const pictures = new Set();
    let last = null;
    for (let i = 0; i < 5; ++i) {
      last = await movie.screenshot();
      pictures.add(last.toString('base64'));
      await sleep(400);
    }
    report.distinctPictures = pictures.size;
    require('fs').writeFileSync(screenshotPath, last);
  } catch (error) {
    problems.push(`check: ${error.message.split('\n')[0]}`);
  } finally {
    await browser.close();
  }
  report.played = report.loaded && report.distinctPictures > 1 && problems.length === 0;
  console.log(JSON.stringify(report));
  return report.played ? 0 : 1;
}

main().then((code) => process.exit(code), (error) => {
  console.log(JSON.stringify({ played: false, problems: [String(error)] }));
  process.exit(1);
});
