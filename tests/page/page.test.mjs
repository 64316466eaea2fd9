// The launcher page's main window: start-up, progress, the two lists, links, window buttons,
// layout. Dialogs are in dialogs.test.mjs.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  OFFLINE_STATE, ONLINE_STATE, PAGE_FILE, SITE, VIDEO_URL, assemblePage, launchBrowser,
  openLauncher, repoRoot,
} from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// Opens the page, runs `body` with it, and closes it (checking that the page raised no error).
async function withLauncher(options, body) {
  const l = await openLauncher(browser, options);
  try {
    await body(l);
  } finally {
    await l.close();
  }
}

describe('page text and assembly', () => {
  test('each placeholder occurs once and assembly leaves none behind', () => {
    const text = readFileSync(PAGE_FILE, 'utf8');
    const found = [...text.matchAll(/\{\{([A-Z_]+)\}\}/g)].map((m) => m[1]).sort();
    assert.deepEqual(found, ['BACKGROUND', 'KARLA', 'LOGO']);
    const style = text.slice(text.indexOf('<style>'), text.indexOf('</style>'));
    assert.match(style, /url\(\{\{BACKGROUND\}\}\)/);
    assert.match(style, /src: url\(\{\{KARLA\}\}\) format\("woff2"\)/);
    assert.match(text, /<img id="logo" src="\{\{LOGO\}\}"/);
    assert.doesNotMatch(assemblePage(), /\{\{/);
  });
});

describe('start-up', () => {
  test('shows its initial texts until getState answers, then the state', async () => {
    await withLauncher({ script: { getState: { hold: true } } }, async (l) => {
      const { page } = l;
      await l.waitCalls('getState');
      assert.equal(await l.text('#capTitle'), 'Quillmoor');
      assert.equal(await l.text('#srvText'), 'Conectando…');
      assert.equal(await page.locator('#srv').getAttribute('class'), 'srv');
      assert.equal(await l.text('#status'), 'Conectando…');
      assert.deepEqual(await page.locator('#news .row').evaluateAll((rows) =>
        rows.map((r) => [r.querySelector('.date').textContent, r.querySelector('.title').textContent])),
      [['', 'Cargando…']]);
      assert.equal(await page.locator('#langs > *').count(), 0);
      assert.equal(await page.locator('#play').isDisabled(), true);
      assert.equal(await page.locator('#verifyBtn').isDisabled(), false);
      assert.deepEqual((await l.calls()).map((c) => c.name), ['getState']);

      await l.settle('getState', 'resolve', { ...ONLINE_STATE, title: 'Quillmoor <Beta>' });
      await l.started();
      assert.equal(await l.text('#capTitle'), 'Quillmoor <Beta>');
      assert.equal(await page.title(), 'Quillmoor <Beta>');
      assert.equal(await page.locator('#logo').getAttribute('alt'), 'Quillmoor <Beta>');
      assert.equal(await l.text('#ver'), 'v2026.1010.0049');
    });
  });

  test('online: green pill, the video page of the site, one update started', async () => {
    // A site address with a trailing slash loses exactly that one slash.
    await withLauncher({ state: { ...ONLINE_STATE, siteUrl: SITE + '/' } }, async (l) => {
      const { page } = l;
      await l.started();
      await l.expectClass('#srv', 'srv on');
      assert.equal(await l.text('#srvText'), 'Servidor de parches en línea');
      assert.deepEqual((await l.calls()).map((c) => c.name), ['getState', 'startUpdate']);
      assert.equal(await page.locator('#video').getAttribute('src'), VIDEO_URL);
      // The frame fades in once its page has loaded.
      await page.waitForFunction(() => document.getElementById('video').classList.contains('on'));
      // The page asks the network for nothing but the site's video page: the font and the
      // pictures travel inside it.
      assert.deepEqual(l.requests, [VIDEO_URL]);
      assert.equal(await page.locator('#play').isDisabled(), true);
    });
  });

  test('offline: red pill, welcome item, default languages, no update and no video', async () => {
    await withLauncher({ state: OFFLINE_STATE }, async (l) => {
      const { page } = l;
      await l.started();
      await l.expectClass('#srv', 'srv off');
      assert.equal(await l.text('#srvText'), 'Sin conexión');
      await l.expectText('#status', '✖ Sin conexión con el servidor de parches.');
      await l.expectClass('#status', 'err');
      assert.deepEqual(await page.locator('#news .title').allTextContents(),
        ['¡Bienvenido! Pronto habrá novedades aquí.']);
      assert.deepEqual(await page.locator('#langs .label').allTextContents(), ['Español chileno', 'English']);
      assert.equal(await page.locator('#video').getAttribute('src'), null);
      assert.equal(await page.locator('#play').isDisabled(), true);
      assert.equal(await page.locator('#verifyBtn').isDisabled(), false);
      // Options still open while offline.
      await page.click('#optsBtn');
      await page.waitForSelector('#modal.open');
      assert.deepEqual((await l.calls()).map((c) => c.name), ['getState', 'getOptions']);
      assert.deepEqual(l.requests, []);
    });
  });

  test('the embedded typeface and both pictures load and decode', async () => {
    await withLauncher({ state: OFFLINE_STATE }, async (l) => {
      const facts = await l.page.evaluate(async () => {
        await document.fonts.ready;
        const karla = [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Karla');
        const bg = getComputedStyle(document.getElementById('banner')).backgroundImage;
        const img = new Image();
        img.src = bg.slice(bg.indexOf('"') + 1, bg.lastIndexOf('"'));
        await img.decode();
        const logo = document.getElementById('logo');
        await logo.decode();
        return {
          karla: karla.map((f) => f.status),
          boldAvailable: document.fonts.check('800 13px Karla'),
          bodyFont: getComputedStyle(document.body).fontFamily,
          background: [img.naturalWidth, img.naturalHeight, bg.startsWith('url("data:image/webp;base64,')],
          logo: [logo.naturalWidth, logo.naturalHeight],
        };
      });
      assert.deepEqual(facts.karla, ['loaded']);
      assert.equal(facts.boldAvailable, true);
      assert.match(facts.bodyFont, /^Karla, "Segoe UI", system-ui, sans-serif$/);
      assert.deepEqual(facts.background, [1280, 864, true]);
      assert.deepEqual(facts.logo, [1124, 247]);
    });
  });
});

describe('progress', () => {
  const MB = 1048576;
  const cases = [
    { name: 'half of one megabyte',
      p: { done: 524288, total: MB, file: 'data/sound.grf', message: 'Descargando…' },
      status: 'Descargando… data/sound.grf', width: '50%', label: '50%', bytes: '0.5 MB / 1.0 MB' },
    { name: 'just short of the end rounds down',
      p: { done: 999, total: 1000, file: '', message: 'Descargando…' },
      status: 'Descargando…', width: '99%', label: '99%', bytes: '0.0 MB / 0.0 MB' },
    { name: 'a step without size fills the bar without texts',
      p: { done: 0, total: 0, file: '', message: 'Verificando archivos…' },
      status: 'Verificando archivos…', width: '100%', label: '', bytes: '' },
    { name: 'megabyte halves round up',
      p: { done: 262144, total: 786432, file: 'a.dll', message: 'Descargando…' },
      status: 'Descargando… a.dll', width: '33%', label: '33%', bytes: '0.3 MB / 0.8 MB' },
    { name: 'large archives',
      p: { done: 1500 * MB, total: 3000 * MB, file: 'data.grf', message: 'Descargando…' },
      status: 'Descargando… data.grf', width: '50%', label: '50%', bytes: '1500.0 MB / 3000.0 MB' },
    { name: 'file names are text, not markup',
      p: { done: 1, total: 4, file: '<i>x</i>.txt', message: 'Copiando…' },
      status: 'Copiando… <i>x</i>.txt', width: '25%', label: '25%', bytes: '0.0 MB / 0.0 MB' },
  ];

  test('status, bar and byte counts follow each report', async () => {
    await withLauncher({}, async (l) => {
      await l.started();
      for (const c of cases) {
        await l.emit('onProgress', c.p);
        const seen = await l.page.evaluate(() => ({
          status: document.getElementById('status').textContent,
          width: document.getElementById('fill').style.width,
          label: document.getElementById('barPct').textContent,
          bytes: document.getElementById('pct').textContent,
          markup: document.querySelectorAll('#status *').length,
        }));
        assert.deepEqual(seen, { status: c.status, width: c.width, label: c.label, bytes: c.bytes, markup: 0 }, c.name);
      }
    });
  });
});

describe('ready, errors and the start button', () => {
  test('onReady enables INICIAR, onError disables it, progress leaves it alone', async () => {
    await withLauncher({}, async (l) => {
      const { page } = l;
      await l.started();
      await l.emit('onProgress', { done: 10, total: 100, file: 'a', message: 'Descargando…' });
      await l.emit('onReady', 'es-cl');
      await l.expectText('#status', '✔ Juego actualizado. ¡Listo para jugar!');
      await l.expectClass('#status', 'ok');
      assert.equal(await page.locator('#fill').evaluate((e) => e.style.width), '100%');
      assert.equal(await l.text('#barPct'), '100%');
      assert.equal(await l.text('#pct'), '');
      assert.equal(await page.locator('#play').isDisabled(), false);

      await l.emit('onProgress', { done: 1, total: 2, file: '', message: 'Revisando…' });
      assert.equal(await page.locator('#play').isDisabled(), false);
      await l.expectClass('#status', '');

      await l.emit('onError', '<b>fallo</b> del servidor');
      await l.expectText('#status', '✖ <b>fallo</b> del servidor');
      await l.expectClass('#status', 'err');
      assert.equal(await page.locator('#status b').count(), 0);
      assert.equal(await page.locator('#play').isDisabled(), true);
    });
  });

  test('INICIAR calls play once; a refusal is shown as an error and disables it', async () => {
    const refusal = 'no se pudo iniciar Quillmoor.exe: El sistema no puede encontrar el archivo especificado.';
    await withLauncher({ script: { play: { reject: refusal } } }, async (l) => {
      const { page } = l;
      await l.started();
      await l.emit('onReady', 'es-cl');
      await page.click('#play');
      await l.expectText('#status', '✖ ' + refusal);
      await l.expectClass('#status', 'err');
      assert.equal(await page.locator('#play').isDisabled(), true);
      assert.deepEqual(await l.calls('play'), [[]]);
      // The next successful end of an update offers the start again.
      await l.emit('onReady', 'es-cl');
      assert.equal(await page.locator('#play').isDisabled(), false);
    });
  });
});

describe('language list', () => {
  const languages = [
    { id: 'es-cl', label: 'Español chileno', hint: 'Español con buena onda chilena (por defecto); nombres en inglés' },
    { id: 'es', label: 'Español', hint: 'Español con nombres de ítems, habilidades, mapas y atributos en inglés' },
    { id: 'es-full', label: 'Español completo', hint: 'Todo el juego en español' },
    { id: 'en', label: 'English', hint: 'Everything in English' },
    { id: 'pt', label: 'Português', hint: '' },
    // An id that names a property of every script object must not find a hint either.
    { id: 'constructor', label: '<em>Otro</em>', hint: '' },
  ];
  const state = { ...ONLINE_STATE, lang: 'es', languages: languages.map(({ id, label }) => ({ id, label })) };

  const rows = (page) => page.locator('#langs > *').evaluateAll((els) => els.map((e) => ({
    cls: e.className,
    label: e.querySelector('.label').textContent,
    hint: e.querySelector('.hint').textContent,
    markup: e.querySelectorAll('em').length,
  })));

  test('rows in order with hints, the active language marked', async () => {
    await withLauncher({ state }, async (l) => {
      await l.started();
      assert.deepEqual(await rows(l.page), languages.map((x) => ({
        cls: x.id === 'es' ? 'lang active' : 'lang', label: x.label, hint: x.hint, markup: 0,
      })));
    });
  });

  test('choosing a language: no call for the active one, success moves the mark', async () => {
    await withLauncher({ state }, async (l) => {
      const { page } = l;
      await l.started();
      await l.emit('onReady', 'es');
      await page.locator('#langs .lang').nth(1).click(); // the active one
      await page.locator('#langs .lang').nth(3).click();
      assert.deepEqual(await l.waitCalls('setLanguage'), [['en']]);
      await l.expectClass('#langs .lang:nth-child(4)', 'lang active');
      assert.equal(await page.locator('#langs .lang.active').count(), 1);
      // A new language needs a new update before the game may start.
      assert.equal(await page.locator('#play').isDisabled(), true);
      assert.equal(await l.text('#status'), '✔ Juego actualizado. ¡Listo para jugar!');
      // The start button's own guard holds even if the button were enabled.
      await page.evaluate(() => { const b = document.getElementById('play'); b.disabled = false; b.click(); });
      // A second change proves the first one was recorded as the active language.
      await page.locator('#langs .lang').nth(3).click();
      await page.locator('#langs .lang').nth(0).click();
      assert.deepEqual(await l.waitCalls('setLanguage', 2), [['en'], ['es-cl']]);
      assert.deepEqual(await l.calls('play'), []);
    });
  });

  test('a refused change shows its text and keeps everything else', async () => {
    const script = { setLanguage: { reject: 'espera a que termine la actualización' } };
    await withLauncher({ state, script }, async (l) => {
      const { page } = l;
      await l.started();
      await l.emit('onProgress', { done: 3, total: 4, file: 'x', message: 'Descargando…' });
      await l.emit('onReady', 'es');
      await page.locator('#langs .lang').nth(0).click();
      await l.expectText('#status', 'espera a que termine la actualización');
      assert.deepEqual(await l.calls('setLanguage'), [['es-cl']]);
      assert.equal((await rows(page))[1].cls, 'lang active');
      assert.equal(await page.locator('#play').isDisabled(), false);
      assert.equal(await l.text('#barPct'), '100%');
    });
  });
});

describe('notice board', () => {
  test('rows show dates and titles as typed; only linked rows open their address', async () => {
    const news = [
      { title: '<img src=x onerror="window.__pwned=1"> & <b>negrita</b>', date: '08/10', url: SITE + '/n/1' },
      { title: 'Sin enlace', date: '' },
      { title: 'Fuera del sitio', date: 'hoy', url: 'https://elsewhere.example/' },
    ];
    const script = { openUrl: { reject: 'enlace no permitido' } };
    await withLauncher({ state: { ...ONLINE_STATE, news }, script }, async (l) => {
      const { page } = l;
      await l.started();
      const seen = await page.locator('#news .row').evaluateAll((rows) => rows.map((r) => ({
        cls: r.className,
        date: r.querySelector('.date').textContent,
        title: r.querySelector('.title').textContent,
        cursor: getComputedStyle(r).cursor,
        elements: r.querySelectorAll('img, b').length,
      })));
      assert.deepEqual(seen, [
        { cls: 'row link', date: '08/10', title: news[0].title, cursor: 'pointer', elements: 0 },
        { cls: 'row', date: '', title: 'Sin enlace', cursor: 'default', elements: 0 },
        { cls: 'row link', date: 'hoy', title: 'Fuera del sitio', cursor: 'pointer', elements: 0 },
      ]);
      const status = await l.text('#status');
      await page.locator('#news .row').nth(1).click();
      await page.locator('#news .row').nth(2).click();
      await page.locator('#news .row').nth(0).click();
      assert.deepEqual(await l.waitCalls('openUrl', 2), [['https://elsewhere.example/'], [SITE + '/n/1']]);
      // A refused address shows nothing.
      assert.equal(await l.text('#status'), status);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
    });
  });

  for (const [name, news] of [['an empty list', []], ['no list', null], ['a missing member', undefined]]) {
    test(`${name} shows the welcome item`, async () => {
      const state = { ...ONLINE_STATE, news };
      if (news === undefined) delete state.news;
      await withLauncher({ state }, async (l) => {
        await l.started();
        assert.deepEqual(await l.page.locator('#news .row').evaluateAll((rows) => rows.map((r) =>
          [r.className, r.querySelector('.date').textContent, r.querySelector('.title').textContent])),
        [['row', '', '¡Bienvenido! Pronto habrá novedades aquí.']]);
      });
    });
  }
});

describe('site links and window buttons', () => {
  test('each tab opens its site address', async () => {
    const tabs = [
      ['Sitio web', '/'], ['Crear cuenta', '/registro'], ['Mi cuenta', '/cuenta'],
      ['Ranking', '/ranking'], ['Wiki', '/wiki'],
    ];
    await withLauncher({ state: { ...ONLINE_STATE, siteUrl: SITE + '/' } }, async (l) => {
      const { page } = l;
      await l.started();
      const shown = await page.locator('.tabs [data-path]').evaluateAll((els) =>
        els.map((e) => [e.textContent, e.dataset.path]));
      assert.deepEqual(shown, tabs);
      for (const [label] of tabs) await page.getByText(label, { exact: true }).click();
      assert.deepEqual(await l.waitCalls('openUrl', tabs.length), tabs.map(([, p]) => [SITE + p]));
    });
  });

  test('title bar drags, minimises and closes; Salir closes; no context menu', async () => {
    await withLauncher({}, async (l) => {
      const { page } = l;
      await l.started();
      const since = (await l.calls()).length;
      const box = await page.locator('#caption .grow').boundingBox();
      await page.mouse.move(box.x + 20, box.y + 10);
      await page.mouse.down({ button: 'right' });
      await page.mouse.up({ button: 'right' });
      await page.mouse.down();
      await page.mouse.up();
      await page.locator('#capTitle').click();
      await page.click('#capMin');
      await page.click('#capClose');
      await page.click('#exitBtn');
      await l.waitCalls('closeWindow', 2);
      assert.deepEqual((await l.calls()).slice(since).map((c) => c.name),
        ['dragWindow', 'dragWindow', 'minimizeWindow', 'closeWindow', 'closeWindow']);
      const prevented = await page.evaluate(() => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        document.getElementById('news').dispatchEvent(e);
        return e.defaultPrevented;
      });
      assert.equal(prevented, true);
    });
  });
});

describe('layout', () => {
  test('regions keep their sizes in the 960 × 600 window; screenshot at rest', async () => {
    const transparent = '<!DOCTYPE html><html><body style="margin:0;background:transparent"></body></html>';
    await withLauncher({ videoBody: transparent }, async (l) => {
      const { page } = l;
      await l.started();
      await l.emit('onProgress', { done: 700 * 1048576, total: 1000 * 1048576, file: 'data.grf', message: 'Descargando…' });
      await l.emit('onReady', 'es-cl');
      await page.evaluate(() => document.fonts.ready);
      const size = (sel) => page.locator(sel).evaluate((e) => {
        const r = e.getBoundingClientRect();
        return [Math.round(r.width), Math.round(r.height)];
      });
      const scroll = await page.evaluate(() =>
        [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
      assert.deepEqual(scroll, [960, 600]);
      assert.equal((await size('#caption'))[1], 30);
      assert.equal((await size('#banner'))[1], 176);
      assert.equal((await size('#dock'))[1], 92);
      assert.equal((await size('.win:has(#langs)'))[0], 292);
      assert.ok((await size('#play'))[0] >= 190);
      assert.equal((await size('#logo'))[1], 88);

      await page.waitForFunction(() => document.getElementById('video').classList.contains('on'));
      await page.waitForFunction(() => getComputedStyle(document.getElementById('video')).opacity === '1');
      const out = process.env.PAGE_SCREENSHOT || path.join(repoRoot, 'build', 'page-screenshot.png');
      mkdirSync(path.dirname(out), { recursive: true });
      await page.screenshot({ path: out });

      // A long status text is cut, never pushing the buttons out of the dock.
      const play = await page.locator('#play').boundingBox();
      await l.emit('onProgress', { done: 1, total: 2, file: 'data/' + 'muy-largo/'.repeat(40) + 'x.grf', message: 'Descargando…' });
      assert.deepEqual(await page.locator('#play').boundingBox(), play);
      assert.equal(await page.locator('#status').evaluate((e) => e.scrollWidth > e.clientWidth), true);
    });
  });
});
