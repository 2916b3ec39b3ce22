import { describe, expect, it } from "vitest";
import { SnapshotStore } from "../src/state/store";
import { uiState } from "./fixtures";
import { scriptedInvoke, settle } from "./scripted";

function started() {
  const backEnd = scriptedInvoke();
  const store = new SnapshotStore(backEnd.invoke);
  return { store, ...backEnd };
}

async function withSnapshot(over = {}) {
  const world = started();
  void world.store.refresh();
  await world.calls[0]!.answer(uiState({}, over));
  world.calls.length = 0;
  return world;
}

describe("snapshot", () => {
  it("the first get_state failure becomes the load error; an answer clears it", async () => {
    const { store, calls } = started();
    void store.refresh();
    await calls[0]!.refuse("База недоступна");
    expect(store.getState()).toMatchObject({ snap: null, loadError: "База недоступна" });
    void store.refresh();
    await calls[1]!.answer(uiState());
    expect(store.getState().snap?.version).toBe("2.1.2");
    expect(store.getState().loadError).toBe("");
  });

  it("a later get_state failure keeps the snapshot", async () => {
    const { store, calls } = await withSnapshot();
    const before = store.getState().snap;
    void store.refresh();
    await calls[0]!.refuse("нет");
    expect(store.getState().snap).toBe(before);
  });

  it("events before the first snapshot change nothing", () => {
    const { store } = started();
    store.applyStatus("wb", { kind: "printed", cell: "1", title: "", detail: "", at: "" });
    store.applyQueue(3);
    store.applyUpdate(null);
    expect(store.getState().snap).toBeNull();
  });

  it("a status event replaces only its marketplace", async () => {
    const { store } = await withSnapshot();
    const before = store.getState().snap!;
    const ozon = { kind: "printed", cell: "75", title: "Напечатано", detail: "", at: "10:00:00" };
    store.applyStatus("ozon", ozon);
    const after = store.getState().snap!;
    expect(after.status.ozon).toEqual(ozon);
    expect(after.status.wb).toBe(before.status.wb);
    expect({ ...after, status: before.status }).toEqual(before);
  });

  it("queue and update events set their members", async () => {
    const { store } = await withSnapshot();
    store.applyQueue(7);
    const update = { version: "2.2", notes: "", mandatory: false, ready: true, phase: "ready" };
    store.applyUpdate(update);
    expect(store.getState().snap).toMatchObject({ queue: 7, update });
  });
});

describe("events and answers in flight", () => {
  const printed = (cell: string) => ({ kind: "printed", cell, title: "Напечатано", detail: "", at: "" });

  it("an event that comes while a get_state is out stays over its answer; a get_state sent after it brings the program's", async () => {
    const { store, calls } = await withSnapshot();
    void store.refresh();
    store.applyStatus("wb", printed("57"));
    store.applyQueue(2);
    await calls[0]!.answer(uiState({ queue: 0 }));
    expect(store.getState().snap).toMatchObject({ queue: 2, status: { wb: printed("57") } });
    void store.refresh();
    await calls[1]!.answer(uiState({ queue: 1, status: { wb: printed("58"), ozon: printed("75") } }));
    expect(store.getState().snap).toMatchObject({ queue: 1, status: { wb: printed("58"), ozon: printed("75") } });
  });

  it("an event before the first snapshot stays over the answer to a get_state already sent", async () => {
    const { store, calls } = started();
    void store.refresh();
    store.applyStatus("ozon", printed("75"));
    await calls[0]!.answer(uiState());
    expect(store.getState().snap?.status.ozon).toEqual(printed("75"));
  });
});

describe("lost connection", () => {
  it("holds from the loss until a snapshot arrives again", async () => {
    const { store, calls } = await withSnapshot();
    store.markLost();
    expect(store.getState().lost).toBe(true);
    store.applyStatus("wb", { kind: "ready", cell: "", title: "Готов к сканированию", detail: "", at: "" });
    expect(store.getState().lost).toBe(true);
    void store.refresh();
    await calls[0]!.refuse("Нет связи с программой");
    expect(store.getState().lost).toBe(true);
    void store.refresh();
    await calls[1]!.answer(uiState());
    expect(store.getState().lost).toBe(false);
  });

  it("a program gone is lost too, and both end with the next snapshot", async () => {
    const { store, calls } = await withSnapshot();
    store.markGone();
    expect(store.getState()).toMatchObject({ lost: true, gone: true });
    void store.refresh();
    await calls[0]!.answer(uiState());
    expect(store.getState()).toMatchObject({ lost: false, gone: false });
  });
});

describe("stale answers", () => {
  it("a get_state sent before an applied get_state is dropped", async () => {
    const { store, calls } = await withSnapshot();
    void store.refresh();
    void store.refresh();
    await calls[1]!.answer(uiState({ queue: 2 }));
    await calls[0]!.answer(uiState({ queue: 1 }));
    expect(store.getState().snap!.queue).toBe(2);
  });

  it("a get_state sent before an applied save cannot bring old settings back", async () => {
    const { store, calls } = await withSnapshot({ test_mode: false });
    void store.refresh();
    void store.save({ test_mode: true });
    await settle();
    await calls[1]!.answer(uiState({}, { test_mode: true }));
    await calls[0]!.answer(uiState({}, { test_mode: false }));
    expect(store.getState().snap!.settings.test_mode).toBe(true);
  });

  it("a get_state sent after the applied answer is applied", async () => {
    const { store, calls } = await withSnapshot();
    void store.refresh();
    await calls[0]!.answer(uiState({ queue: 4 }));
    void store.refresh();
    await calls[1]!.answer(uiState({ queue: 5 }));
    expect(store.getState().snap!.queue).toBe(5);
  });

  it("an overtaken get_state still resolves for its caller", async () => {
    const { store, calls } = await withSnapshot();
    const older = store.fetchState();
    void store.refresh();
    await calls[1]!.answer(uiState({ queue: 2 }));
    await calls[0]!.answer(uiState({ queue: 1 }));
    await expect(older).resolves.toMatchObject({ queue: 1 });
    expect(store.getState().snap!.queue).toBe(2);
  });
});

describe("save queue", () => {
  it("two changes before the first answer: the second is built on the first's answer", async () => {
    const { store, calls } = await withSnapshot({ underline_number: false, print_datetime: false });
    void store.save({ underline_number: true });
    void store.save({ print_datetime: true });
    await settle();
    expect(calls).toHaveLength(1);
    expect(calls[0]!.args.settings).toMatchObject({ underline_number: true, print_datetime: false });
    await calls[0]!.answer(uiState({}, { underline_number: true }));
    expect(calls).toHaveLength(2);
    expect(calls[1]!.args.settings).toMatchObject({ underline_number: true, print_datetime: true });
    await calls[1]!.answer(uiState({}, { underline_number: true, print_datetime: true }));
    expect(store.getState().snap!.settings).toMatchObject({ underline_number: true, print_datetime: true });
  });

  it("the shown settings carry the waiting changes, so two clicks on one switch end where the user left it", async () => {
    const { store, calls } = await withSnapshot({ background: true });
    const click = () => void store.save({ background: !store.getState().shown!.background });
    click();
    expect(store.getState().shown!.background).toBe(false);
    click();
    expect(store.getState().shown!.background).toBe(true);
    await settle();
    await calls[0]!.answer(uiState({}, { background: false }));
    expect(calls[1]!.args.settings).toMatchObject({ background: true });
    await calls[1]!.answer(uiState({}, { background: true }));
    expect(store.getState().snap!.settings.background).toBe(true);
    expect(store.getState().shown!.background).toBe(true);
  });

  it("a refused save drops only its own change", async () => {
    const { store, calls } = await withSnapshot({ width: 40, autostart: true });
    const refused = store.save({ width: 500 });
    const kept = store.save({ autostart: false });
    await settle();
    expect(store.getState().shown).toMatchObject({ width: 500, autostart: false });
    await calls[0]!.refuse("Проверьте размер этикетки");
    await expect(refused).rejects.toBe("Проверьте размер этикетки");
    expect(store.getState().shown).toMatchObject({ width: 40, autostart: false });
    expect(calls[1]!.args.settings).toMatchObject({ width: 40, autostart: false });
    await calls[1]!.answer(uiState({}, { autostart: false }));
    await expect(kept).resolves.toMatchObject({ settings: { autostart: false } });
    expect(store.getState().shown).toMatchObject({ width: 40, autostart: false });
  });

  it("keys the program does not know travel back unchanged", async () => {
    const { store, calls } = await withSnapshot({ v2_defaults: true, extra: { a: 1 } });
    void store.save({ vertical: true });
    await settle();
    expect(calls[0]!.args.settings).toMatchObject({ v2_defaults: true, extra: { a: 1 }, vertical: true });
  });
});
