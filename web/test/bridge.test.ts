import { describe, expect, it, vi } from "vitest";
import { answerOf, createBridge, installUpdate } from "../src/bridge/bridge";
import { BridgeError, CommandRefused, errorText, NO_ANSWER_TEXT, NoAnswer } from "../src/bridge/failures";
import { SseParser, type StreamMessage } from "../src/bridge/sse";
import { settle } from "./scripted";

describe("event stream parser", () => {
  it("reads messages split anywhere across chunks", () => {
    const got: StreamMessage[] = [];
    const parser = new SseParser((m) => got.push(m));
    const text = 'event: status\ndata: {"a":1}\n\n: ping\n\nevent: queue\r\ndata: 3\r\n\r\n';
    for (const ch of text) parser.push(ch);
    expect(got).toEqual([
      { event: "status", data: '{"a":1}' },
      { event: "queue", data: "3" },
    ]);
  });

  it("joins several data lines and ignores a message without data", () => {
    const got: StreamMessage[] = [];
    const parser = new SseParser((m) => got.push(m));
    parser.push("event: x\n\nevent: y\ndata: 1\ndata:2\n\n");
    expect(got).toEqual([{ event: "y", data: "1\n2" }]);
  });
});

describe("answers", () => {
  it.each([
    { name: "ok", body: { ok: 5 }, answer: { ok: 5 } },
    { name: "ok null", body: { ok: null }, answer: { ok: null } },
    { name: "error text", body: { err: "Введите номер ячейки" }, answer: { err: "Введите номер ячейки" } },
    { name: "neither", body: { result: 1 }, answer: null },
    { name: "array", body: [1], answer: null },
    { name: "text", body: "ok", answer: null },
  ])("$name", ({ body, answer }) => expect(answerOf(body)).toEqual(answer));
});

type Reply = () => Promise<Response>;

function fakeFetch(replies: Record<string, Reply[]>) {
  const requests: { path: string; init: RequestInit | undefined }[] = [];
  const fetcher = vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
    const path = new URL(String(url)).pathname;
    requests.push({ path, init });
    const next = replies[path]?.shift();
    if (!next) return new Promise<Response>(() => {});
    return next();
  });
  return { fetcher: fetcher as unknown as typeof fetch, requests };
}

const json = (body: unknown) => () => Promise.resolve(new Response(JSON.stringify(body)));

function eventStream() {
  let push!: (text: string) => void;
  let end!: () => void;
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      push = (text) => controller.enqueue(new TextEncoder().encode(text));
      end = () => controller.close();
    },
  });
  return { reply: () => Promise.resolve(new Response(body)), push: (t: string) => push(t), end: () => end() };
}

describe("bridge", () => {
  const base = "http://127.0.0.1:4000";

  it("sends the command with the token and resolves with its result", async () => {
    const { fetcher, requests } = fakeFetch({ "/invoke": [json({ ok: { queue: 1 } })] });
    const b = createBridge({ base, token: "t0k", fetch: fetcher });
    await expect(b.invoke("get_state")).resolves.toEqual({ queue: 1 });
    const init = requests[0]!.init!;
    expect(JSON.parse(String(init.body))).toEqual({ cmd: "get_state", args: {} });
    expect(init.headers).toMatchObject({ "X-Morvane-Token": "t0k", "Content-Type": "application/json" });
  });

  it("rejects with an Error that carries the back end's text unchanged", async () => {
    const { fetcher } = fakeFetch({ "/invoke": [json({ err: "Ещё ничего не печаталось" })] });
    const b = createBridge({ base, token: "t", fetch: fetcher });
    const failure = await b.invoke("repeat_last", { marketplace: "wb", expectedCell: "1" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CommandRefused);
    expect(failure).toBeInstanceOf(BridgeError);
    expect(failure).toBeInstanceOf(Error);
    expect(errorText(failure)).toBe("Ещё ничего не печаталось");
  });

  it.each([
    { name: "refused connection", reply: () => Promise.reject(new TypeError("Failed to fetch")) },
    { name: "not JSON", reply: () => Promise.resolve(new Response("<html>")) },
    { name: "not the bridge's form", reply: json({ hello: 1 }) },
  ])("no answer ($name) rejects with our text", async ({ reply }) => {
    const { fetcher } = fakeFetch({ "/invoke": [reply] });
    const b = createBridge({ base, token: "t", fetch: fetcher });
    const failure = await b.invoke("get_state").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(NoAnswer);
    expect(errorText(failure)).toBe(NO_ANSWER_TEXT);
  });

  it("install_update: no answer is success, the back end's text is a failure", async () => {
    const cut = fakeFetch({ "/invoke": [() => Promise.reject(new TypeError("network"))] });
    await expect(installUpdate(createBridge({ base, token: "t", fetch: cut.fetcher }).invoke)).resolves.toBeNull();
    const refused = fakeFetch({ "/invoke": [json({ err: "Обновление не скачано" })] });
    await expect(installUpdate(createBridge({ base, token: "t", fetch: refused.fetcher }).invoke)).rejects.toThrow(
      new CommandRefused("Обновление не скачано"),
    );
  });

  it("delivers {payload} to listeners of that event; stop unsubscribes by name and id", async () => {
    const stream = eventStream();
    const { fetcher, requests } = fakeFetch({
      "/events": [stream.reply],
      "/listen": [json({ ok: 7 })],
      "/unlisten": [json({ ok: null })],
    });
    const b = createBridge({ base, token: "t", fetch: fetcher });
    const got: unknown[] = [];
    const stop = await b.listen("queue", (d) => got.push(d));
    stream.push("event: queue\ndata: 3\n\nevent: status\ndata: {}\n\n");
    await settle();
    expect(got).toEqual([{ payload: 3 }]);
    await stop();
    stream.push("event: queue\ndata: 4\n\n");
    await settle();
    expect(got).toHaveLength(1);
    const unlisten = requests.find((r) => r.path === "/unlisten")!;
    expect(JSON.parse(String(unlisten.init!.body))).toEqual({ event: "queue", id: 7 });
    const events = requests.find((r) => r.path === "/events")!;
    expect(events.init!.headers).toMatchObject({ "X-Morvane-Token": "t" });
  });

  // The retries and the allowance of these run on fake timers, as those below:
  // a busy machine cannot stretch a try past the allowance or a wait past its end.
  it("the stream is ready at its first open and after each drop, once every subscription has taken hold", async () => {
    vi.useFakeTimers();
    try {
      const first = eventStream();
      const second = eventStream();
      const { fetcher } = fakeFetch({ "/events": [first.reply, second.reply], "/listen": [json({ ok: 1 })] });
      const b = createBridge({ base, token: "t", fetch: fetcher, retryMs: () => 0 });
      const ready = vi.fn();
      b.onStreamReady(ready);
      const got: unknown[] = [];
      await b.listen("stats-changed", (d) => got.push(d));
      await vi.advanceTimersByTimeAsync(0);
      expect(ready).toHaveBeenCalledTimes(1);
      first.end();
      await vi.advanceTimersByTimeAsync(100);
      expect(ready).toHaveBeenCalledTimes(2);
      second.push("event: stats-changed\ndata: null\n\n");
      await vi.advanceTimersByTimeAsync(100);
      expect(got).toEqual([{ payload: null }]);
      expect(ready).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });

  // An event that comes while a subscription is still being asked for is not
  // handled, so the page asks for its state again only after that.
  it.each([
    { name: "the stream opens first", streamFirst: true },
    { name: "the subscriptions are answered first", streamFirst: false },
  ])("ready waits for the later of the open and the subscriptions: $name", async ({ streamFirst }) => {
    const stream = eventStream();
    let openStream!: () => void;
    const heldStream = () => new Promise<void>((r) => (openStream = r)).then(stream.reply);
    let answerListens!: () => void;
    const listensAnswered = new Promise<void>((r) => (answerListens = r));
    const heldListen = (id: number) => () => listensAnswered.then(json({ ok: id }));
    const { fetcher } = fakeFetch({ "/events": [heldStream], "/listen": [heldListen(1), heldListen(2)] });
    const b = createBridge({ base, token: "t", fetch: fetcher });
    const ready = vi.fn();
    b.onStreamReady(ready);
    const listens = [b.listen("status", () => {}), b.listen("stats-changed", () => {})];
    await settle();
    if (streamFirst) openStream();
    else answerListens();
    await settle();
    expect(ready).not.toHaveBeenCalled();
    if (streamFirst) answerListens();
    else openStream();
    await Promise.all(listens);
    await settle();
    expect(ready).toHaveBeenCalledTimes(1);
  });

  it("a stream down longer than the allowance is reported lost once; one back in time is not", async () => {
    vi.useFakeTimers();
    try {
      const first = eventStream();
      const second = eventStream();
      const refused = () => Promise.reject(new TypeError("Failed to fetch"));
      const { fetcher } = fakeFetch({
        "/events": [first.reply, second.reply, refused, refused],
        "/listen": [json({ ok: 1 })],
      });
      const b = createBridge({ base, token: "t", fetch: fetcher, retryMs: () => 20, lostAfterMs: 200 });
      const lost = vi.fn();
      b.onStreamLost(lost);
      await b.listen("status", () => {});
      await vi.advanceTimersByTimeAsync(0);
      first.end(); // back at the next try, well inside the allowance
      await vi.advanceTimersByTimeAsync(300);
      expect(lost).not.toHaveBeenCalled();
      second.end(); // then refused until the allowance is over
      await vi.advanceTimersByTimeAsync(300);
      expect(lost).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(300);
      expect(lost).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  const refused = () => Promise.reject(new TypeError("Failed to fetch"));
  const answered = () => Promise.resolve(new Response("", { status: 503 }));

  async function lostStream(tries: Reply[]) {
    vi.useFakeTimers();
    const first = eventStream();
    const fetched = fakeFetch({ "/events": [first.reply, ...tries], "/listen": [json({ ok: 1 })] });
    const b = createBridge({ base, token: "t", fetch: fetched.fetcher, retryMs: () => 10, lostAfterMs: 1000 });
    const seen = { lost: vi.fn(), gone: vi.fn(), ready: vi.fn() };
    b.onStreamLost(seen.lost);
    b.onProgramGone(seen.gone);
    b.onStreamReady(seen.ready);
    await b.listen("status", () => {});
    await vi.advanceTimersByTimeAsync(0);
    first.end();
    return { ...seen, tried: () => fetched.requests.filter((r) => r.path === "/events").length };
  }

  it.each([
    { name: "refused at the connection", tries: [refused, refused, refused], gone: 1 },
    { name: "answered with a refusal", tries: [answered, answered, answered], gone: 0 },
    { name: "refused, then answered", tries: [refused, refused, answered], gone: 0 },
    { name: "refused once, then not answered", tries: [refused], gone: 0 },
  ])("a lost stream whose tries were $name: the program gone $gone times", async ({ tries, gone }) => {
    try {
      const s = await lostStream(tries);
      await vi.advanceTimersByTimeAsync(500);
      // Every scripted try made, and the next one waiting for ever.
      expect(s.tried()).toBe(tries.length + 2);
      expect(s.lost).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1000);
      expect(s.lost).toHaveBeenCalledTimes(1);
      expect(s.gone).toHaveBeenCalledTimes(gone);
    } finally {
      vi.useRealTimers();
    }
  });

  it("refusals after the loss report the program gone; an answer again brings it back", async () => {
    try {
      let answer!: () => void;
      const held = () => new Promise<void>((r) => (answer = r)).then(() => new Response("", { status: 503 }));
      const second = eventStream();
      const s = await lostStream([held, refused, refused, second.reply]);
      await vi.advanceTimersByTimeAsync(1500);
      expect(s.lost).toHaveBeenCalledTimes(1);
      expect(s.gone).not.toHaveBeenCalled();
      answer();
      await vi.advanceTimersByTimeAsync(500);
      expect(s.gone).toHaveBeenCalledTimes(1);
      expect(s.ready).toHaveBeenCalledTimes(2); // its first open and its return
    } finally {
      vi.useRealTimers();
    }
  });
});
