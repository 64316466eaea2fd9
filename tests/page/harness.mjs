// Loads the launcher page into Debian's Chromium the way the launcher does: the page text with
// its placeholders replaced by data: URLs of the committed assets, and a stand-in for the
// launcher's script bridge installed before any script of the page runs.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
const pageDir = path.join(repoRoot, 'page');

export const PAGE_FILE = path.join(pageDir, 'launcher.html');
// Placeholder name -> the asset that fills it and its media type.
export const ASSETS = {
  BACKGROUND: ['assets/background.webp', 'image/webp'],
  LOGO: ['assets/logo.png', 'image/png'],
  KARLA: ['assets/Karla-wght.woff2', 'font/woff2'],
};

export function dataUrl(name) {
  const [file, mime] = ASSETS[name];
  return `data:${mime};base64,` + readFileSync(path.join(pageDir, file)).toString('base64');
}

// One left-to-right pass: text put in is never searched again.
export function assemblePage(text = readFileSync(PAGE_FILE, 'utf8')) {
  const urls = Object.fromEntries(Object.keys(ASSETS).map((n) => [n, dataUrl(n)]));
  return text.replace(/\{\{([A-Z_]+)\}\}/g, (m, name) => urls[name] ?? m);
}

export const OPERATIONS = [
  'getState', 'startUpdate', 'verifyFiles', 'setLanguage', 'play', 'openUrl',
  'getOptions', 'saveOptions', 'dragWindow', 'minimizeWindow', 'closeWindow',
];

export const SITE = 'https://quillmoor.example';
export const VIDEO_URL = SITE + '/launcher/fondo';
const PAGE_URL = 'http://launcher.test/';

export const ONLINE_STATE = {
  title: 'Quillmoor',
  version: '2026.1010.0049',
  siteUrl: SITE,
  lang: 'es-cl',
  languages: [
    { id: 'es-cl', label: 'Español chileno' },
    { id: 'es', label: 'Español' },
    { id: 'es-full', label: 'Español completo' },
    { id: 'en', label: 'English' },
  ],
  news: [
    { title: 'Temporada de otoño: nuevas mazmorras en el páramo', date: '2026-10-08', url: SITE + '/noticias/otono' },
    { title: 'Mantenimiento programado del servidor', date: '2026-10-02', url: '' },
    { title: 'Evento de cosecha: dobles recompensas', date: '2026-09-27', url: SITE + '/noticias/cosecha' },
  ],
  online: true,
};

// What the launcher answers when the patch server cannot be reached.
export const OFFLINE_STATE = {
  title: 'Quillmoor',
  version: '2026.1010.0049',
  siteUrl: SITE,
  lang: 'es-cl',
  languages: [{ id: 'es-cl', label: 'Español chileno' }, { id: 'en', label: 'English' }],
  news: null,
  online: false,
};

export const DEFAULT_OPTIONS = {
  width: 1280, height: 720, fullscreen: false, textureMode: 2, trilinear: false,
  bgmVolume: 100, effectVolume: 64, bgm: true, sound: true, fog: true, lightmap: true,
  effects: true, minEffects: false, aura: true, extendedZoom: true, viewDistance: 500,
  lockMouse: false,
};
export const RESOLUTIONS = [
  { width: 1024, height: 768 }, { width: 1280, height: 720 }, { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
];

// Runs inside the page before its own script. Every operation records its call and answers
// on a later turn, as the launcher's bridge does, with the scripted answer:
// {resolve: value}, {reject: text} or {hold: true} (settled later by the test).
function bridgeStub({ operations, script }) {
  const bridge = { calls: [], script, held: {} };
  bridge.settle = (name, how, value) => {
    const waiting = bridge.held[name] || [];
    if (waiting.length === 0) throw new Error('no held call of ' + name);
    waiting.shift()[how](value);
  };
  for (const name of operations) {
    window[name] = (...args) => {
      bridge.calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
      const answer = bridge.script[name] || {};
      return new Promise((resolve, reject) => {
        if (answer.hold) {
          (bridge.held[name] ||= []).push({ resolve, reject });
          return;
        }
        setTimeout(() => ('reject' in answer ? reject(answer.reject) : resolve(answer.resolve ?? null)), 0);
      });
    };
  }
  Object.defineProperty(window, '__bridge', { value: bridge });
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
    ],
  });
}

const WAIT = { timeout: 20000 };

// Opens the page. `script` overrides the answers of the operations; getState answers `state`
// and getOptions the defaults unless told otherwise. `videoBody` is what the site's video page
// serves. Every request leaving the page is recorded and none reaches the network.
export async function openLauncher(browser, { state = ONLINE_STATE, script = {}, videoBody } = {}) {
  const context = await browser.newContext({ viewport: { width: 960, height: 600 } });
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url === PAGE_URL) {
      return route.fulfill({ contentType: 'text/html; charset=utf-8', body: assemblePage() });
    }
    requests.push(url);
    if (url === VIDEO_URL) {
      return route.fulfill({
        contentType: 'text/html; charset=utf-8',
        body: videoBody ?? '<!DOCTYPE html><html><body style="margin:0;background:#000"></body></html>',
      });
    }
    return route.abort();
  });
  const fullScript = {
    getState: { resolve: state },
    getOptions: { resolve: { options: DEFAULT_OPTIONS, resolutions: RESOLUTIONS } },
    ...script,
  };
  await page.addInitScript(bridgeStub, { operations: OPERATIONS, script: fullScript });
  await page.goto(PAGE_URL);
  return new Launcher(context, page, requests, errors);
}

export class Launcher {
  constructor(context, page, requests, errors) {
    this.context = context;
    this.page = page;
    this.requests = requests;
    this.errors = errors;
  }

  // Waits until the start sequence has shown the state (the pill leaves its grey start).
  async started() {
    await this.page.waitForFunction(() => document.getElementById('srv').matches('.on, .off'), null, WAIT);
  }

  async calls(name) {
    const all = await this.page.evaluate(() => window.__bridge.calls);
    return name ? all.filter((c) => c.name === name).map((c) => c.args) : all;
  }

  // Waits until `name` has been called `count` times in all and returns the argument lists.
  async waitCalls(name, count = 1) {
    await this.page.waitForFunction(
      ([n, k]) => window.__bridge.calls.filter((c) => c.name === n).length >= k, [name, count], WAIT);
    return this.calls(name);
  }

  async script(name, answer) {
    await this.page.evaluate(([n, a]) => { window.__bridge.script[n] = a; }, [name, answer]);
  }

  async settle(name, how, value = null) {
    await this.page.evaluate(([n, h, v]) => window.__bridge.settle(n, h, v), [name, how, value]);
  }

  // Calls one of the page's callbacks the way the launcher's script does.
  async emit(callback, value) {
    await this.page.evaluate(([cb, v]) => window[cb] && window[cb](v), [callback, value]);
  }

  async text(selector) {
    return this.page.locator(selector).textContent();
  }

  // Waits for the element's text, then reports the difference if it never came.
  async expectText(selector, expected) {
    try {
      await this.page.waitForFunction(
        ([s, t]) => document.querySelector(s)?.textContent === t, [selector, expected], WAIT);
    } catch {
      assert.equal(await this.text(selector), expected, `text of ${selector}`);
    }
  }

  async expectClass(selector, expected) {
    try {
      await this.page.waitForFunction(
        ([s, c]) => document.querySelector(s)?.className === c, [selector, expected], WAIT);
    } catch {
      assert.equal(await this.page.locator(selector).getAttribute('class'), expected, `class of ${selector}`);
    }
  }

  async isOpen(selector) {
    return this.page.locator(selector).evaluate((el) => el.classList.contains('open'));
  }

  async close() {
    await this.context.close();
    assert.deepEqual(this.errors, [], 'errors raised in the page');
  }
}
