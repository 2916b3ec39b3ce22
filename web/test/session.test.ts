import { describe, expect, it, vi } from "vitest";
import { CommandRefused, NoAnswer } from "../src/bridge/failures";
import {
  credentialFromFragment,
  exchangeCode,
  sessionToken,
  tabSession,
  takeCredential,
  tokenTaken,
  type Credential,
  type KeptSession,
  type Place,
  type SessionWays,
} from "../src/bridge/session";

describe("credential in the address fragment", () => {
  it.each<{ name: string; hash: string; credential: Credential }>([
    { name: "bare fragment", hash: "#abc123", credential: { token: "abc123" } },
    { name: "named token", hash: "#token=abc123", credential: { token: "abc123" } },
    { name: "one-time code", hash: "#code=c0de", credential: { code: "c0de" } },
    { name: "code beside a token", hash: "#token=abc&code=c0de", credential: { code: "c0de" } },
    { name: "empty code", hash: "#code=", credential: { code: "" } },
    { name: "empty token", hash: "#token=", credential: null },
    { name: "no fragment", hash: "", credential: null },
    { name: "bare hash sign", hash: "#", credential: null },
    { name: "another name only", hash: "#view=stats", credential: null },
  ])("$name", ({ hash, credential }) => expect(credentialFromFragment(hash)).toEqual(credential));
});

function place(hash: string, pathname = "/", search = "") {
  const replaced: { state: unknown; url: string | URL | null | undefined }[] = [];
  const p: Place = {
    location: { hash, pathname, search },
    history: {
      state: { kept: 1 },
      replaceState: (state: unknown, _unused: string, url?: string | URL | null) => {
        replaced.push({ state, url });
      },
    },
  };
  return { p, replaced };
}

describe("taking the credential", () => {
  it("a code leaves the address bar at once, path and query kept", () => {
    const { p, replaced } = place("#code=c0de", "/index.html", "?a=1");
    expect(takeCredential(p)).toEqual({ code: "c0de" });
    expect(replaced).toEqual([{ state: { kept: 1 }, url: "/index.html?a=1" }]);
  });

  it.each([
    { name: "named token", hash: "#token=abc" },
    { name: "bare token", hash: "#abc" },
    { name: "nothing", hash: "" },
  ])("the address stays as it is for $name", ({ hash }) => {
    const { p, replaced } = place(hash);
    takeCredential(p);
    expect(replaced).toEqual([]);
  });
});

type Reply = () => Promise<Response>;

function fakeFetch(reply: Reply) {
  const requests: { url: string; init: RequestInit | undefined }[] = [];
  const fetcher = vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
    requests.push({ url: String(url), init });
    return reply();
  });
  return { fetcher: fetcher as unknown as typeof fetch, requests };
}

const json = (body: unknown) => () => Promise.resolve(new Response(JSON.stringify(body)));
const base = "http://127.0.0.1:4000";

describe("code exchange", () => {
  it("posts the code as JSON without a token header and resolves with the token", async () => {
    const { fetcher, requests } = fakeFetch(json({ ok: "t0k" }));
    await expect(exchangeCode(fetcher, base, "c0de")).resolves.toBe("t0k");
    expect(requests).toHaveLength(1);
    const { url, init } = requests[0]!;
    expect(url).toBe(base + "/session");
    expect(init?.method).toBe("POST");
    expect(JSON.parse(String(init?.body))).toEqual({ code: "c0de" });
    expect(init?.headers).toEqual({ "Content-Type": "application/json" });
    expect(init?.credentials).toBe("omit");
  });

  it("the program's refusal rejects with its text", async () => {
    const { fetcher } = fakeFetch(json({ err: "Ссылка для входа уже использована или устарела" }));
    await expect(exchangeCode(fetcher, base, "old")).rejects.toThrow(
      new CommandRefused("Ссылка для входа уже использована или устарела"),
    );
  });

  it.each([
    { name: "refused connection", reply: () => Promise.reject(new TypeError("Failed to fetch")) },
    { name: "a token that is no text", reply: json({ ok: 5 }) },
    { name: "an empty token", reply: json({ ok: "" }) },
    { name: "not the bridge's form", reply: json({ token: "t" }) },
    { name: "a refusal in plain text", reply: () => Promise.resolve(new Response("forbidden", { status: 403 })) },
  ])("no answer ($name) rejects", async ({ reply }) => {
    const { fetcher } = fakeFetch(reply);
    await expect(exchangeCode(fetcher, base, "c0de")).rejects.toBeInstanceOf(NoAnswer);
  });
});

// A tab's kept session in memory, as the page's storage holds it.
function memorySession(token: string | null = null): KeptSession & { token: string | null } {
  return {
    token,
    get() {
      return this.token;
    },
    set(t) {
      this.token = t;
    },
    clear() {
      this.token = null;
    },
  };
}

type TestWays = Partial<Omit<SessionWays, "kept">> & { kept?: ReturnType<typeof memorySession> };

function ways(over: TestWays = {}) {
  return {
    exchange: vi.fn(async (code: string) => `token-for-${code}`),
    taken: vi.fn(async () => true),
    kept: memorySession(),
    ...over,
  };
}

describe("the page's token", () => {
  it("a token is used as it is, without an exchange, and is not kept", async () => {
    const w = ways();
    await expect(sessionToken({ token: "abc" }, w)).resolves.toBe("abc");
    expect(w.exchange).not.toHaveBeenCalled();
    expect(w.kept.token).toBeNull();
  });

  it("a code is exchanged once for the token, which the tab keeps", async () => {
    const w = ways();
    await expect(sessionToken({ code: "c0de" }, w)).resolves.toBe("token-for-c0de");
    expect(w.exchange).toHaveBeenCalledTimes(1);
    expect(w.kept.token).toBe("token-for-c0de");
    expect(w.taken).not.toHaveBeenCalled();
  });

  it.each([
    { name: "refused", failure: new CommandRefused("Ссылка для входа уже использована или устарела") },
    { name: "no answer", failure: new NoAnswer() },
  ])("a code that fails to trade ($name) leaves a tab without a session without a token", async ({ failure }) => {
    const w = ways({ exchange: () => Promise.reject(failure) });
    await expect(sessionToken({ code: "c0de" }, w)).resolves.toBeNull();
    expect(w.kept.token).toBeNull();
  });

  it("a spent code in a tab that has a session opens that session", async () => {
    const w = ways({ exchange: () => Promise.reject(new CommandRefused("used")), kept: memorySession("kept") });
    await expect(sessionToken({ code: "old" }, w)).resolves.toBe("kept");
  });

  it("a reload (no fragment) opens the kept session once the program takes it", async () => {
    const w = ways({ kept: memorySession("kept") });
    await expect(sessionToken(null, w)).resolves.toBe("kept");
    expect(w.taken).toHaveBeenCalledWith("kept");
    expect(w.exchange).not.toHaveBeenCalled();
  });

  it("a kept token the program refuses (another launch) is forgotten", async () => {
    const w = ways({ kept: memorySession("old-launch"), taken: vi.fn(async () => false) });
    await expect(sessionToken(null, w)).resolves.toBeNull();
    expect(w.kept.token).toBeNull();
  });

  it("no credential and no kept session leaves the page without a token and asks nobody", async () => {
    const w = ways();
    await expect(sessionToken(null, w)).resolves.toBeNull();
    expect(w.exchange).not.toHaveBeenCalled();
    expect(w.taken).not.toHaveBeenCalled();
  });
});

describe("whether the program takes a kept token", () => {
  it("asks get_state with the token header", async () => {
    const { fetcher, requests } = fakeFetch(json({ ok: { version: "2.1.2" } }));
    await expect(tokenTaken(fetcher, base, "t0k")).resolves.toBe(true);
    const { url, init } = requests[0]!;
    expect(url).toBe(base + "/invoke");
    expect(JSON.parse(String(init?.body))).toEqual({ cmd: "get_state", args: {} });
    expect(init?.headers).toEqual({ "Content-Type": "application/json", "X-Morvane-Token": "t0k" });
  });

  it.each([
    {
      name: "the bridge's refusal",
      reply: () => Promise.resolve(Response.json({ err: "forbidden: missing or wrong token" }, { status: 403 })),
      taken: false,
    },
    { name: "no program", reply: () => Promise.reject(new TypeError("Failed to fetch")), taken: true },
  ])("$name", async ({ reply, taken }) => {
    const { fetcher } = fakeFetch(reply);
    await expect(tokenTaken(fetcher, base, "t0k")).resolves.toBe(taken);
  });
});

// Storage as the browser gives it; one that refuses every call stands for a
// browser that keeps nothing.
function storage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (k) => items.get(k) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (k) => void items.delete(k),
    setItem: (k, v) => void items.set(k, v),
  };
}

describe("the tab's session storage", () => {
  it("keeps one token under the page's own key and forgets it", () => {
    const s = storage();
    const kept = tabSession(() => s);
    expect(kept.get()).toBeNull();
    kept.set("t0k");
    expect(kept.get()).toBe("t0k");
    expect(s.length).toBe(1);
    kept.clear();
    expect(kept.get()).toBeNull();
    expect(s.length).toBe(0);
  });

  it("a browser that refuses storage keeps nothing and breaks nothing", () => {
    const kept = tabSession(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(() => kept.set("t0k")).not.toThrow();
    expect(kept.get()).toBeNull();
    expect(() => kept.clear()).not.toThrow();
  });
});
