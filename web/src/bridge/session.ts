// How the page gets the bridge's token. The embedded window's address holds
// the token itself (#token=TOKEN), which stays so that a reload works: no
// other program sees that address. An address handed to the user's default
// browser holds a one-time code instead (#code=CODE), since the browser keeps
// its addresses in its history: the page takes the code out of the address
// bar and the history entry before anything else runs, trades it once over
// POST /session for the token, and keeps that token in its memory only (no
// storage, no cookie), so a reload or a copied address opens nothing.
import { postJson } from "./bridge";
import { NoAnswer } from "./failures";

export type Credential = { token: string } | { code: string } | null;

export function credentialFromFragment(hash: string): Credential {
  const fragment = hash.startsWith("#") ? hash.slice(1) : hash;
  if (fragment === "") return null;
  // A bare fragment is a token (the form scripts have always used).
  if (!fragment.includes("=")) return { token: decodeURIComponent(fragment) };
  const named = new URLSearchParams(fragment);
  const code = named.get("code");
  if (code !== null) return { code };
  const token = named.get("token");
  return token ? { token } : null;
}

export interface Place {
  location: Pick<Location, "hash" | "pathname" | "search">;
  history: Pick<History, "replaceState" | "state">;
}

// The page's credential; a code leaves the address bar (and so the history
// entry) at once, whatever comes of it.
export function takeCredential(place: Place): Credential {
  const credential = credentialFromFragment(place.location.hash);
  if (credential && "code" in credential) {
    place.history.replaceState(place.history.state, "", place.location.pathname + place.location.search);
  }
  return credential;
}

// Trades a one-time code for the token: no token header, the code is the
// credential. Rejects as a command does (CommandRefused with the program's
// text, or NoAnswer).
export async function exchangeCode(doFetch: typeof fetch, base: string, code: string): Promise<string> {
  const token = await postJson(doFetch, base + "/session", { code });
  if (typeof token !== "string" || token === "") throw new NoAnswer();
  return token;
}

// The token this page works with, or null when it has none: no credential,
// or a code the program refused (used, expired, unknown) or could not trade.
export async function sessionToken(
  credential: Credential,
  exchange: (code: string) => Promise<string>,
): Promise<string | null> {
  if (credential === null) return null;
  if ("token" in credential) return credential.token;
  try {
    return await exchange(credential.code);
  } catch {
    return null;
  }
}
