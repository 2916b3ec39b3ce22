// The page's own states in Chromium, on a stand-in bridge whose answers each
// test scripts: loading, failure, crash, banners, overlay, toast, document
// rules, outside text, events and the order of settings saves.
import assert from "node:assert/strict";
import { after, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { CUT, startFakeBridge } from "./support/fake-bridge.mjs";
import { button, openPage, text, until } from "./support/page-session.mjs";
import { DIST, screenshot } from "./support/paths.mjs";
import { sampleWorld } from "./support/sample-world.mjs";
import { VIEWS, connectionBanner, counters, enabledControls, expectGoneOnEveryView, visit } from "./support/connection.mjs";

// Sessions still open when a test fails are closed after the file.
const open = new Set();

async function session(over = {}, handlers = {}) {
  const world = sampleWorld(over);
  const bridge = await startFakeBridge(DIST, { ...world.handlers, ...handlers });
  const opened = await openPage(bridge.url);
  const s = {
    ...opened,
    world,
    bridge,
    calls: (cmd) => bridge.calls.filter((c) => c.cmd === cmd),
    // The page asks for its state again once its event stream is open and its
    // subscriptions hold: an event emitted after that reaches it.
    ready: () => until(() => s.calls("get_state").length >= 2),
    async end() {
      open.delete(s);
      await opened.close();
      await bridge.close();
    },
  };
  open.add(s);
  return s;
}

after(async () => {
  for (const s of [...open]) await s.end();
  await closeBrowser();
});

const update = (over) => ({ version: "2.2.0", notes: "Исправлена печать", mandatory: false, ready: false, phase: "downloading", ...over });

describe("start", () => {
  it("shows the loading screen until the first snapshot", async () => {
    let release;
    const held = new Promise((r) => (release = r));
    const s = await session({}, { get_state: async () => (await held, s.world.state) });
    await text(s.page, "Загружаю данные…").waitFor();
    await screenshot(s.page, "state-loading");
    release();
    await text(s.page, "Wildberries").first().waitFor();
    await s.end();
  });

  it("shows the failure with the back end's text, and Повторить brings the frame", async () => {
    let fail = true;
    const s = await session({}, { get_state: () => { if (fail) throw "База настроек недоступна"; return s.world.state; } });
    await text(s.page, "Не удалось открыть программу: База настроек недоступна").waitFor();
    await screenshot(s.page, "state-failure");
    fail = false;
    await button(s.page, "Повторить").click();
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    await s.end();
  });

  it("no answer at all reads Нет связи с программой", async () => {
    const s = await session({}, { get_state: () => CUT });
    await text(s.page, "Не удалось открыть программу: Нет связи с программой").waitFor();
    await s.end();
  });

  it("a snapshot without status.ozon gives the crash card; Перезапустить asks for a new snapshot", async () => {
    const s = await session({ status: { wb: sampleWorld().state.status.wb } });
    await s.page.getByRole("heading", { name: "Морвейн не смогла открыть экран" }).waitFor();
    await screenshot(s.page, "state-crash");
    const logged = s.seen.console.find((m) => m.type === "error" && m.text.includes("Uncaught application error"));
    assert.ok(logged, "the console has the failure");
    assert.match(logged.text, /status\.ozon/);
    const before = s.calls("get_state").length;
    s.world.state.status.ozon = sampleWorld().state.status.ozon;
    await button(s.page, "Перезапустить").click();
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    assert.ok(s.calls("get_state").length > before);
    await s.end();
  });
});

describe("update banner and overlay", () => {
  it("Позже hides one version; another version shows again; mandatory has no Позже", async () => {
    const s = await session({ update: update({}) });
    await text(s.page, "Доступно обновление 2.2.0").waitFor();
    await text(s.page, "Скачиваю и проверяю подпись в фоне…").waitFor();
    await screenshot(s.page, "state-update-banner");
    await button(s.page, "Позже").click();
    await text(s.page, "Доступно обновление 2.2.0").waitFor({ state: "detached" });
    await s.ready();
    s.bridge.emit("update", update({ version: "2.3.0" }));
    await text(s.page, "Доступно обновление 2.3.0").waitFor();
    s.bridge.emit("update", update({ version: "2.3.0", mandatory: true }));
    await text(s.page, "Нужно обновление 2.3.0 — без него печать остановлена").waitFor();
    assert.equal(await button(s.page, "Позже").count(), 0);
    await s.end();
  });

  it("the overlay stays when install_update's connection is cut", async () => {
    const s = await session({ update: update({ ready: true, phase: "ready" }) }, { install_update: () => CUT });
    await button(s.page, "Установить").click();
    const dialog = s.page.getByRole("dialog", { name: "Загрузка обновления" });
    await dialog.waitFor();
    await text(s.page, "Обновление до 2.2.0").waitFor();
    await until(() => s.calls("install_update").length >= 1);
    await s.page.waitForTimeout(300);
    await screenshot(s.page, "state-overlay");
    assert.ok(await dialog.isVisible());
    assert.equal(await s.page.locator(".toast").count(), 0);
    assert.equal(await s.page.locator(".app").getAttribute("inert"), "");
    await s.end();
  });

  it("an install refused by the back end closes the overlay with its text", async () => {
    const s = await session({ update: update({ ready: true, phase: "ready" }) }, {
      install_update: () => { throw "Обновление не скачано"; },
    });
    await button(s.page, "Установить").click();
    await text(s.page, "Обновление не скачано").waitFor();
    await screenshot(s.page, "state-toast");
    assert.equal(await s.page.getByRole("dialog").count(), 0);
    await s.end();
  });
});

describe("events", () => {
  it("status replaces one marketplace; outside text is drawn as text", async () => {
    const s = await session();
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    const cell = "<img src=x onerror=alert(1)>";
    await s.ready();
    s.bridge.emit("status", { marketplace: "wb", status: { kind: "printed", cell, title: "<b>Напечатано</b>", detail: "", at: "" } });
    await text(s.page, cell).waitFor();
    await text(s.page, "<b>Напечатано</b>").waitFor();
    assert.equal(await s.page.locator(".hero img").count(), 0);
    assert.deepEqual(s.seen.dialogs, []);
    await s.end();
  });

  it("stats-changed reloads the statistics and the snapshot; a dropped stream does the same once back", async () => {
    const s = await session();
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    await s.ready();
    await until(() => s.calls("get_stats").length >= 2);
    const stats = s.calls("get_stats").length;
    const states = s.calls("get_state").length;
    s.bridge.emit("stats-changed", null);
    await until(() => s.calls("get_stats").length >= stats + 2 && s.calls("get_state").length > states);
    // Counted again here: a reconnect of the stream may have asked once more.
    const before = s.calls("get_state").length;
    s.bridge.dropStreams();
    await until(() => s.calls("get_state").length > before);
    await s.end();
  });
});

describe("statistics while they load", () => {
  it("every counter shows that it loads until its answer, then its value; none shows 0", async () => {
    let release;
    const held = new Promise((r) => (release = r));
    const s = await session({}, { get_stats: async () => (await held, s.world.handlers.get_stats()) });
    const loading = s.page.locator("b.loading[aria-busy=true]");
    await s.page.getByRole("heading", { name: "Сегодня" }).waitFor();
    await until(async () => (await loading.count()) === 3);
    assert.equal(await s.page.locator(".mini-stats b").getByText("0", { exact: true }).count(), 0);
    await s.page.locator(".empty").getByText("Загружаю…", { exact: true }).waitFor();
    await screenshot(s.page, "state-stats-loading");
    await s.page.getByRole("button", { name: "Статистика", exact: true }).click();
    await until(async () => (await loading.count()) === 6);
    release();
    await until(async () => (await loading.count()) === 0);
    const tiles = await s.page.locator(".stat-cards > div").allInnerTexts();
    assert.deepEqual(tiles.map((t) => t.replace(/\s+/g, " ").trim()).slice(0, 2), ["Получено 7", "Напечатано 3"]);
    await s.end();
  });
});

describe("lost connection", () => {
  it("no chip or dot stays green on either page until the program answers again", async () => {
    const s = await session();
    // The chips and the status card; the day's rows stay as they were recorded.
    const greens = () => s.page.locator(".chip .dot, .hero .dot").evaluateAll((dots) => dots.filter((d) => d.style.background === "var(--ok)").length);
    const chip = (t) => s.page.locator(".chip").getByText(t, { exact: true });
    await chip("В очереди: 0").waitFor();
    assert.ok((await greens()) > 0);
    s.bridge.refuseStreams(true);
    s.bridge.dropStreams();
    await chip("Принтер: нет связи с программой").waitFor({ timeout: 15000 });
    await chip("Очередь: нет связи с программой").waitFor();
    assert.equal(await greens(), 0);
    await screenshot(s.page, "state-connection-lost-chips");
    await s.page.getByRole("button", { name: "Ozon", exact: true }).click();
    await chip("Расширение: нет связи с программой").waitFor();
    assert.equal(await chip("Расширение подключено").count(), 0);
    assert.equal(await greens(), 0);
    s.bridge.refuseStreams(false);
    await chip("Расширение подключено").waitFor({ timeout: 15000 });
    await chip("В очереди: 0").waitFor();
    assert.ok((await greens()) > 0);
    await s.end();
  });

  it("a stream gone for a few seconds shows Нет связи с программой over the statuses until a snapshot comes", async () => {
    const s = await session();
    const hero = s.page.locator(".hero");
    await hero.getByText("Напечатано", { exact: true }).waitFor();
    s.bridge.refuseStreams(true);
    s.bridge.dropStreams();
    await hero.getByText("Нет связи с программой", { exact: true }).waitFor({ timeout: 15000 });
    const dot = await hero.locator(".dot").evaluate((el) => el.style.background);
    assert.equal(dot, "var(--bad)");
    assert.equal(await hero.getByText("Напечатано", { exact: true }).count(), 0);
    await screenshot(s.page, "state-connection-lost");
    const states = s.calls("get_state").length;
    s.bridge.refuseStreams(false);
    await hero.getByText("Напечатано", { exact: true }).waitFor({ timeout: 15000 });
    assert.ok(s.calls("get_state").length > states);
    await s.end();
  });
});

describe("a program that does not answer", () => {
  it("every view says so and no control that asks the program can be used until it answers again", async () => {
    const s = await session({ settings: { ...sampleWorld().state.settings, test_mode: true } });
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    await text(s.page, "Режим проверки — этикетки не печатаются").waitFor();
    assert.ok((await enabledControls(s.page)) > 0);
    s.bridge.refuseStreams(true);
    s.bridge.dropStreams();
    await connectionBanner(s.page).getByText("Нет связи с программой", { exact: true }).waitFor({ timeout: 15000 });
    for (const view of VIEWS) {
      await visit(s.page, view);
      await connectionBanner(s.page).getByText("Действия на странице недоступны, пока программа не ответит.", { exact: true }).waitFor();
      assert.equal(await enabledControls(s.page), 0, view);
      assert.equal(await text(s.page, "Режим проверки — этикетки не печатаются").count(), 0, view);
      if (view === "Настройки") await screenshot(s.page, "state-connection-lost-settings");
    }
    s.bridge.refuseStreams(false);
    await connectionBanner(s.page).waitFor({ state: "detached", timeout: 15000 });
    assert.ok((await enabledControls(s.page)) > 0);
    await s.end();
  });

  it("statistics whose request fails show a dash in every counter and no empty text; an empty answer shows both", async () => {
    let answer = "cut";
    const empty = { summary: { all: 0, printed: 0, skipped: 0, notFound: 0, error: 0, repeat: 0, test: 0 }, events: [] };
    const s = await session({}, { get_stats: () => (answer === "cut" ? CUT : empty) });
    await text(s.page, "Не удалось загрузить операции. Откройте раздел ещё раз.").waitFor();
    await text(s.page, "Статистика временно недоступна").waitFor();
    assert.deepEqual(await counters(s.page), ["—", "—", "—"]);
    assert.equal(await text(s.page, "Сегодня ещё ничего не сканировали").count(), 0);
    await visit(s.page, "Статистика");
    await text(s.page, "Не удалось загрузить статистику · Повторите открытие раздела").waitFor();
    assert.deepEqual(await counters(s.page), ["—", "—", "—", "—", "—", "—"]);
    assert.equal(await text(s.page, "За этот период операций нет").count(), 0);
    await screenshot(s.page, "state-stats-failed");
    answer = "empty";
    await s.ready();
    s.bridge.emit("stats-changed", null);
    await text(s.page, "За этот период операций нет").waitFor();
    assert.deepEqual(await counters(s.page), ["0", "0", "0", "0", "0", "0"]);
    await visit(s.page, "Wildberries");
    await text(s.page, "Сегодня ещё ничего не сканировали").waitFor();
    assert.deepEqual(await counters(s.page), ["0", "0", "0"]);
    await s.end();
  });

  it("a program gone from its address: every view says to open it again from the tray and blames nothing else", async () => {
    const s = await session({ settings: { ...sampleWorld().state.settings, test_mode: true }, update: update({ mandatory: true }) });
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    await s.bridge.close();
    await expectGoneOnEveryView(s.page, "state-program-gone");
    await s.end();
  });
});

describe("settings saves", () => {
  it("two label checkboxes clicked back to back both end on", async () => {
    let release;
    const slow = async ({ settings }) => {
      await new Promise((r) => (release = r));
      s.world.state.settings = settings;
      return s.world.state;
    };
    const s = await session({}, { save_settings: slow });
    await button(s.page, "Настройки").click();
    await s.page.getByLabel("Подчёркивать номер одной линией").click();
    await s.page.getByLabel("Печатать внизу дату и время без секунд").click();
    await until(() => release);
    release();
    await until(() => s.calls("save_settings").length === 2);
    release();
    await until(() => s.world.state.settings.print_datetime === true);
    assert.equal(s.world.state.settings.underline_number, true);
    assert.equal(await s.page.getByLabel("Подчёркивать номер одной линией").isChecked(), true);
    await s.end();
  });
});

describe("document rules", () => {
  it("the context menu opens only on text fields", async () => {
    const s = await session();
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    const prevented = (selector) =>
      s.page.evaluate((sel) => {
        const el = document.querySelector(sel);
        const ev = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
        el.dispatchEvent(ev);
        return ev.defaultPrevented;
      }, selector);
    assert.equal(await prevented("input[type=text]"), false);
    assert.equal(await prevented("button"), true);
    assert.equal(await prevented("h1"), true);
    await s.end();
  });

  it("loads nothing from another origin and breaks no policy", async () => {
    const s = await session();
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
    for (const name of ["Ozon", "Статистика", "Настройки", "Профиль"]) await button(s.page, name).click();
    assert.deepEqual(s.seen.foreign, []);
    assert.deepEqual(s.seen.violations, []);
    await s.end();
  });
});

describe("views", () => {
  it("every view draws without a horizontal scroll bar from 1040×700 down to 900×600", async () => {
    const s = await session({}, { find_niimbot: () => [{ name: "B1-A1", address: "AA:01" }, { name: "B21-C2", address: "AA:02" }] });
    const views = [["wb", "Wildberries"], ["ozon", "Ozon"], ["stats", "Статистика"], ["settings", "Настройки"], ["profile", "Профиль"]];
    for (const viewport of [{ width: 1040, height: 700 }, { width: 900, height: 600 }]) {
      await s.page.setViewportSize(viewport);
      for (const [id, name] of views) {
        await button(s.page, name).click();
        await s.page.getByRole("heading", { name: id === "wb" ? "Wildberries" : id === "stats" ? "Статистика" : id === "settings" ? "Настройки" : id === "profile" ? "Профиль" : "Ozon" }).waitFor();
        const overflow = await s.page.evaluate(() => {
          const c = document.querySelector(".content");
          return document.documentElement.scrollWidth > innerWidth || c.scrollWidth > c.clientWidth;
        });
        assert.equal(overflow, false, `${id} at ${viewport.width}×${viewport.height}`);
        // Each statistics tile shows its whole label (only the hero number and
        // an operation row may be cut).
        const cut = await s.page.$$eval(".stat-cards > div > span", (labels) =>
          labels.filter((l) => l.scrollWidth > l.clientWidth || l.getBoundingClientRect().right > l.parentElement.getBoundingClientRect().right).map((l) => l.textContent),
        );
        assert.deepEqual(cut, [], `statistics labels cut at ${viewport.width}×${viewport.height}`);
        if (viewport.width === 1040) await screenshot(s.page, `view-${id}${id === "settings" ? "-windows" : ""}`);
      }
    }
    await s.page.setViewportSize({ width: 1040, height: 700 });
    await button(s.page, "Настройки").click();
    await s.page.getByText("NIIMBOT Bluetooth", { exact: true }).click();
    await button(s.page, "Найти").first().click();
    await text(s.page, "Выберите свой NIIMBOT").waitFor();
    await screenshot(s.page, "view-settings-niimbot");
    await s.end();
  });
});
