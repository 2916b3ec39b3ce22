// The only door to the back end: commands and events over the program's
// loopback bridge. Every request carries the per-launch token, which the page
// got from its address (bridge/session.ts).
import type { CommandResult, Events, Invoke } from "./commands";
import { CommandRefused, NoAnswer } from "./failures";
import { SseParser } from "./sse";

export interface Delivery<P = unknown> {
  payload: P;
}
export type Handler<P = unknown> = (delivery: Delivery<P>) => void;
export type Stop = () => Promise<void>;

export interface Bridge {
  invoke: Invoke;
  listen<E extends keyof Events>(event: E, handler: Handler<Events[E]>): Promise<Stop>;
  // Called once the event stream is open and every subscription asked for
  // so far has taken hold: at the first open and again after each drop.
  // Events before it may have been missed (the page may have asked for its
  // state before they came); none after it are.
  onStreamReady(callback: () => void): () => void;
  // Called once the event stream has been down for `lostAfterMs` without
  // coming back: the program has most likely ended.
  onStreamLost(callback: () => void): () => void;
  // Called once the stream is lost and every try to open it again was
  // refused at the connection: nothing listens at the program's address any
  // more. The program takes a new port at each start, so this page cannot
  // reach it again; a slow or refusing answer is not this.
  onProgramGone(callback: () => void): () => void;
}

export function answerOf(body: unknown): { ok: unknown } | { err: string } | null {
  if (typeof body !== "object" || body === null || Array.isArray(body)) return null;
  const record = body as Record<string, unknown>;
  if (typeof record.err === "string") return { err: record.err };
  if ("ok" in record) return { ok: record.ok };
  return null;
}

// POST of JSON to the bridge; resolves with the answer's "ok", rejects with
// CommandRefused (its "err") or NoAnswer.
export async function postJson(
  doFetch: typeof fetch,
  url: string,
  body: unknown,
  headers: Record<string, string> = {},
): Promise<unknown> {
  let reply: unknown;
  try {
    const response = await doFetch(url, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...headers },
      body: JSON.stringify(body),
      cache: "no-store",
      credentials: "omit",
    });
    reply = await response.json();
  } catch {
    throw new NoAnswer();
  }
  const answer = answerOf(reply);
  if (!answer) throw new NoAnswer();
  if ("err" in answer) throw new CommandRefused(answer.err);
  return answer.ok;
}

interface Options {
  base: string;
  token: string;
  fetch: typeof fetch;
  retryMs?: (attempt: number) => number;
  lostAfterMs?: number;
}

// A drop shorter than this (a reconnect, a busy program) is not shown.
export const STREAM_LOST_MS = 3000;
// Refused connections in a row, once the stream is lost, that tell the
// program is gone: one could be a glitch of the moment.
export const GONE_AFTER_REFUSALS = 2;

export function createBridge(options: Options): Bridge {
  const { base, token } = options;
  const doFetch = options.fetch;
  const retryMs = options.retryMs ?? ((attempt) => Math.min(250 * 2 ** attempt, 3000));
  const handlers = new Map<string, Map<number, Handler>>();
  const streamReady = new Set<() => void>();
  const streamLost = new Set<() => void>();
  const programGone = new Set<() => void>();
  const lostAfterMs = options.lostAfterMs ?? STREAM_LOST_MS;
  let lostTimer: ReturnType<typeof setTimeout> | undefined;
  let streaming = false;
  // The stream is open; subscriptions whose answer has not come yet; a
  // ready call is owed since the last open.
  let streamOpen = false;
  let listening = 0;
  let readyOwed = false;
  let lost = false;
  let gone = false;
  // Tries to open the stream, since the last answer of any kind, whose
  // connection failed before an answer came.
  let refusals = 0;

  function checkGone(): void {
    if (!lost || gone || refusals < GONE_AFTER_REFUSALS) return;
    gone = true;
    for (const callback of programGone) callback();
  }

  function streamDown(): void {
    lostTimer ??= setTimeout(() => {
      lost = true;
      for (const callback of streamLost) callback();
      checkGone();
    }, lostAfterMs);
  }

  function streamUp(): void {
    clearTimeout(lostTimer);
    lostTimer = undefined;
    lost = false;
    gone = false;
  }

  function announceReady(): void {
    if (!readyOwed || !streamOpen || listening > 0) return;
    readyOwed = false;
    for (const callback of streamReady) callback();
  }

  function post(path: string, body: unknown): Promise<unknown> {
    return postJson(doFetch, base + path, body, { "X-Morvane-Token": token });
  }

  function deliver(event: string, data: string): void {
    const forEvent = handlers.get(event);
    if (!forEvent?.size) return;
    let payload: unknown;
    try {
      payload = JSON.parse(data);
    } catch {
      return;
    }
    for (const handler of [...forEvent.values()]) handler({ payload });
  }

  async function readStream(): Promise<void> {
    let response: Response;
    try {
      response = await doFetch(base + "/events", {
        headers: { "X-Morvane-Token": token, Accept: "text/event-stream" },
        cache: "no-store",
        credentials: "omit",
      });
    } catch {
      refusals += 1;
      checkGone();
      throw new NoAnswer();
    }
    refusals = 0;
    if (!response.ok || !response.body) throw new NoAnswer();
    return consume(response.body);
  }

  async function consume(body: ReadableStream<Uint8Array>): Promise<void> {
    streamUp();
    streamOpen = true;
    readyOwed = true;
    announceReady();
    const parser = new SseParser((message) => deliver(message.event, message.data));
    const reader = body.getReader();
    const decoder = new TextDecoder();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      parser.push(decoder.decode(value, { stream: true }));
    }
  }

  async function streamLoop(): Promise<void> {
    for (let attempt = 0; ; ) {
      try {
        await readStream();
        attempt = 0;
      } catch {
        // tried again below
      }
      streamOpen = false;
      streamDown();
      await new Promise((resolve) => setTimeout(resolve, retryMs(attempt)));
      attempt += 1;
    }
  }

  return {
    // The program answers each command in its own form (commands.ts); it
    // is taken on trust, as the page takes the program itself.
    invoke: ((name: string, args = {}) => post("/invoke", { cmd: name, args })) as Invoke,
    async listen(event, handler) {
      if (!streaming) {
        streaming = true;
        void streamLoop();
      }
      listening += 1;
      try {
        const id = await post("/listen", { event });
        if (typeof id !== "number") throw new NoAnswer();
        let forEvent = handlers.get(event);
        if (!forEvent) handlers.set(event, (forEvent = new Map()));
        // Payloads, like answers, come in the event's own form (commands.ts).
        forEvent.set(id, handler as Handler);
        return async () => {
          handlers.get(event)?.delete(id);
          await post("/unlisten", { event, id });
        };
      } finally {
        listening -= 1;
        announceReady();
      }
    },
    onStreamReady(callback) {
      streamReady.add(callback);
      return () => streamReady.delete(callback);
    },
    onStreamLost(callback) {
      streamLost.add(callback);
      return () => streamLost.delete(callback);
    },
    onProgramGone(callback) {
      programGone.add(callback);
      return () => programGone.delete(callback);
    },
  };
}

// A successful install ends the program before it answers, so for this one
// command no answer is success; only the back end's own error text fails it.
export function installUpdate(call: Invoke): Promise<CommandResult<"install_update">> {
  return call("install_update").catch((failure: unknown) => {
    if (failure instanceof NoAnswer) return null;
    throw failure;
  });
}
