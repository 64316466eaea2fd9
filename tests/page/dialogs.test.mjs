// The two dialogs over the launcher page: game options and the verification report.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { DEFAULT_OPTIONS, RESOLUTIONS, launchBrowser, openLauncher } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function withLauncher(options, body) {
  const l = await openLauncher(browser, options);
  try {
    await l.started();
    await body(l);
  } finally {
    await l.close();
  }
}

const CHECKS = {
  o_zoom: 'extendedZoom', o_tri: 'trilinear', o_bgm: 'bgm', o_sound: 'sound', o_fog: 'fog',
  o_light: 'lightmap', o_eff: 'effects', o_mineff: 'minEffects', o_aura: 'aura', o_lock: 'lockMouse',
};

// Everything the dialog shows, read back in one go.
function readDialog(page) {
  return page.evaluate((checks) => {
    const $ = (id) => document.getElementById(id);
    const res = $('o_res');
    return {
      resolutions: [...res.options].map((o) => [o.value, o.textContent]),
      res: res.selectedIndex,
      fs: $('o_fs').value,
      tex: $('o_tex').selectedIndex < 0 ? null : $('o_tex').value,
      dist: $('o_dist').value,
      bgmv: $('o_bgmv').value,
      sfxv: $('o_sfxv').value,
      readouts: [$('o_dist_v').textContent, $('o_bgmv_v').textContent, $('o_sfxv_v').textContent],
      checks: Object.fromEntries(Object.keys(checks).map((id) => [id, $(id).checked])),
      msg: $('o_msg').textContent,
    };
  }, CHECKS);
}

async function openOptions(l) {
  await l.page.click('#optsBtn');
  await l.page.waitForSelector('#modal.open');
}

async function save(l, count = 1) {
  await l.page.click('#o_save');
  const calls = await l.waitCalls('saveOptions', count);
  return calls[count - 1][0];
}

describe('options dialog', () => {
  test('shows what getOptions answers and saves the record back', async () => {
    const options = {
      width: 1366, height: 768, fullscreen: true, textureMode: 1, trilinear: true,
      bgmVolume: 127, effectVolume: 64, bgm: false, sound: true, fog: false, lightmap: true,
      effects: false, minEffects: true, aura: false, extendedZoom: true, viewDistance: 725,
      lockMouse: true,
    };
    const script = { getOptions: { resolve: { options, resolutions: RESOLUTIONS } } };
    await withLauncher({ script }, async (l) => {
      const { page } = l;
      await openOptions(l);
      assert.deepEqual(await readDialog(page), {
        resolutions: [
          ['1024x768', '1024 × 768'], ['1280x720', '1280 × 720'], ['1366x768', '1366 × 768'],
          ['1920x1080', '1920 × 1080'],
        ],
        res: 2, fs: '1', tex: '1', dist: '725', bgmv: '127', sfxv: '64',
        readouts: ['725', '100%', '50%'],
        checks: Object.fromEntries(Object.entries(CHECKS).map(([id, key]) => [id, options[key]])),
        msg: '',
      });

      assert.deepEqual(await save(l), options);
      await page.waitForSelector('#modal:not(.open)', { state: 'attached' });
      await l.expectText('#status', '✔ Opciones guardadas.');
      await l.expectClass('#status', 'ok');
    });
  });

  test('changes made in the dialog reach the saved record', async () => {
    await withLauncher({}, async (l) => {
      const { page } = l;
      await openOptions(l);
      await page.selectOption('#o_res', '1920x1080');
      await page.selectOption('#o_fs', '1');
      await page.selectOption('#o_tex', '0');
      await page.locator('#o_bgmv').fill('1');
      await page.locator('#o_sfxv').fill('0');
      await page.locator('#o_dist').fill('1500');
      await page.click('#o_lock');
      await page.click('text=Niebla'); // the label toggles its box
      assert.deepEqual((await readDialog(page)).readouts, ['1500', '1%', '0%']);
      assert.deepEqual(await save(l), {
        ...DEFAULT_OPTIONS, width: 1920, height: 1080, fullscreen: true, textureMode: 0,
        bgmVolume: 1, effectVolume: 0, viewDistance: 1500, lockMouse: true, fog: false,
      });
    });
  });

  // Values the game's file may hold that the controls cannot show as they are.
  const edges = [
    { name: 'unknown texture mode: nothing selected, 0 saved',
      options: { textureMode: 5 }, shown: { tex: null }, saved: { textureMode: 0 } },
    { name: 'size not in the list: the first entry is shown and saved',
      options: { width: 1000, height: 700 }, shown: { res: 0 }, saved: { width: 1024, height: 768 } },
    { name: 'distance below the range', options: { viewDistance: 100 }, shown: { dist: '200' }, saved: { viewDistance: 200 } },
    { name: 'distance above the range', options: { viewDistance: 2000 }, shown: { dist: '1500' }, saved: { viewDistance: 1500 } },
    { name: 'distance off the grid, nearer below', options: { viewDistance: 212 }, shown: { dist: '200' }, saved: { viewDistance: 200 } },
    { name: 'distance halfway between steps goes up', options: { viewDistance: 212.5 }, shown: { dist: '225' }, saved: { viewDistance: 225 } },
    { name: 'distance off the grid near the top', options: { viewDistance: 1490 }, shown: { dist: '1500' }, saved: { viewDistance: 1500 } },
    { name: 'volumes out of range are clamped', options: { bgmVolume: 300, effectVolume: -4 },
      shown: { bgmv: '127', sfxv: '0' }, saved: { bgmVolume: 127, effectVolume: 0 } },
  ];
  test('values the controls cannot hold are shown and saved as the nearest allowed', async () => {
    await withLauncher({}, async (l) => {
      const { page } = l;
      let saves = 0;
      for (const c of edges) {
        const options = { ...DEFAULT_OPTIONS, ...c.options };
        await l.script('getOptions', { resolve: { options, resolutions: RESOLUTIONS } });
        await openOptions(l);
        const shown = await readDialog(page);
        for (const [key, value] of Object.entries(c.shown)) assert.deepEqual(shown[key], value, `${c.name}: ${key}`);
        assert.equal(shown.readouts[0], shown.dist, `${c.name}: distance readout`);
        const saved = await save(l, ++saves);
        assert.deepEqual(saved, { ...options, ...c.saved }, c.name);
        await page.waitForSelector('#modal:not(.open)', { state: 'attached' });
      }
    });
  });

  test('a refused save keeps the dialog open with the reason; Cancelar closes without saving', async () => {
    const script = { saveOptions: { reject: 'resolución no válida: 639x480' } };
    await withLauncher({ script }, async (l) => {
      const { page } = l;
      const status = await l.text('#status');
      await openOptions(l);
      await page.click('#o_save');
      await l.expectText('#o_msg', 'resolución no válida: 639x480');
      await l.expectClass('#o_msg', 'msg err');
      assert.equal(await l.isOpen('#modal'), true);
      assert.equal(await l.text('#status'), status);
      await page.click('#o_cancel');
      assert.equal(await l.isOpen('#modal'), false);
      assert.equal((await l.calls('saveOptions')).length, 1);
      // Opening again starts with an empty message line.
      await openOptions(l);
      assert.equal(await l.text('#o_msg'), '');
    });
  });

  test('Escape closes the options dialog but not the verification dialog', async () => {
    await withLauncher({}, async (l) => {
      const { page } = l;
      await openOptions(l);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#modal:not(.open)', { state: 'attached' });
      await l.emit('onVerified', 'informe');
      await page.keyboard.press('Escape');
      assert.equal(await l.isOpen('#vmodal'), true);
      assert.equal((await l.calls('saveOptions')).length, 0);
    });
  });

  test('the dialog is 720 px wide and centred over a veil covering the window', async () => {
    await withLauncher({}, async (l) => {
      await openOptions(l);
      const geometry = await l.page.evaluate(() => {
        const veil = document.getElementById('modal').getBoundingClientRect();
        const d = document.querySelector('#modal .dialog').getBoundingClientRect();
        return {
          veil: [veil.x, veil.y, veil.width, veil.height],
          width: d.width,
          centre: [Math.round(d.x + d.width / 2), Math.round(d.y + d.height / 2)],
          fits: d.height <= 540,
          colour: getComputedStyle(document.getElementById('modal')).backgroundColor,
        };
      });
      assert.deepEqual(geometry, {
        veil: [0, 0, 960, 600], width: 720, centre: [480, 300], fits: true,
        colour: 'rgba(3, 6, 16, 0.7)',
      });
    });
  });
});

describe('verification', () => {
  test('Verificar locks the buttons until the report arrives, which opens the dialog', async () => {
    await withLauncher({}, async (l) => {
      const { page } = l;
      await l.emit('onReady', 'es-cl');
      await page.click('#verifyBtn');
      await l.waitCalls('verifyFiles');
      assert.equal(await page.locator('#play').isDisabled(), true);
      assert.equal(await page.locator('#verifyBtn').isDisabled(), true);
      await l.expectText('#status', 'Revisando el juego…');
      await l.expectClass('#status', '');

      const report = 'Verificación\n<b>archivos</b>: 12 reparados\n\tfin';
      await l.emit('onVerified', report);
      assert.equal(await l.isOpen('#vmodal'), true);
      assert.equal(await page.locator('#v_text').inputValue(), report);
      assert.equal(await l.text('#v_msg'), '');
      assert.equal(await page.locator('#verifyBtn').isDisabled(), false);
      // The report arrives before the end of the repair; the game waits for onReady.
      assert.equal(await page.locator('#play').isDisabled(), true);
      await page.click('#v_close');
      assert.equal(await l.isOpen('#vmodal'), false);
      await l.emit('onReady', 'es-cl');
      assert.equal(await page.locator('#play').isDisabled(), false);
    });
  });

  test('a verification dropped while an update runs does not leave Verificar locked', async () => {
    await withLauncher({}, async (l) => {
      const { page } = l;
      await page.click('#verifyBtn');
      await l.waitCalls('verifyFiles');
      assert.equal(await page.locator('#verifyBtn').isDisabled(), true);
      await l.emit('onReady', 'es-cl');
      assert.equal(await page.locator('#verifyBtn').isDisabled(), false);
    });
  });

  const copyOutcomes = [
    ['the copy command succeeds', 'return true', 'Copiado. Pégalo en #bugs.', 'msg ok'],
    ['the copy command refuses', 'return false', 'Selecciona el texto y cópialo con Ctrl+C.', 'msg err'],
    ['the copy command throws', 'throw new Error("denied")', 'Selecciona el texto y cópialo con Ctrl+C.', 'msg err'],
  ];
  for (const [name, outcome, message, cls] of copyOutcomes) {
    test(`Copiar informe: ${name}`, async () => {
      await withLauncher({}, async (l) => {
        const { page } = l;
        const report = 'línea 1\nlínea 2';
        await l.emit('onVerified', report);
        // Record what the copy command would copy: the focused report area's selection.
        await page.evaluate((body) => {
          const answer = new Function(body);
          document.execCommand = (command) => {
            const a = document.activeElement;
            window.__copied = { command, focused: a.id, selected: a.value.slice(a.selectionStart, a.selectionEnd) };
            return answer();
          };
        }, outcome);
        await page.click('#v_copy');
        await l.expectText('#v_msg', message);
        await l.expectClass('#v_msg', cls);
        assert.deepEqual(await page.evaluate(() => window.__copied),
          { command: 'copy', focused: 'v_text', selected: report });
        assert.equal(await l.isOpen('#vmodal'), true);
      });
    });
  }
});
