// The shared context that every page and card reads.
import { createContext, useContext } from "react";
import type { Invoke } from "../bridge/commands";
import type { Settings, UiState, UpdateInfo } from "../bridge/types";

export type ViewId = "wb" | "ozon" | "stats" | "settings" | "profile";

export interface Shared {
  snap: UiState;
  // No event stream for a while and no snapshot since: statuses are stale.
  connectionLost: boolean;
  // While lost: the program has ended (its address refuses connections) and
  // only a new page from its tray icon reaches it.
  programGone: boolean;
  refresh: () => Promise<void>;
  statsTick: number;
  toast: (text: string) => void;
  go: (view: ViewId) => void;
  run: (action: Promise<unknown>, success?: string) => Promise<boolean>;
  // The settings as shown: the snapshot's with saves still waiting over them.
  settings: Settings;
  // One settings change through `run`, queued behind earlier ones.
  save: (change: Partial<Settings>) => Promise<boolean>;
  // get_state whose answer replaces the snapshot; failures go to the caller.
  fetchState: () => Promise<UiState>;
  invoke: Invoke;
  // The snapshot as it is now, for work that outlives the view it began in.
  latest: () => UiState;
  // Puts an update answer into the snapshot as it is now.
  setUpdate: (update: UpdateInfo | null) => void;
}

export const SharedContext = createContext<Shared | null>(null);

export function useShared(): Shared {
  const shared = useContext(SharedContext);
  if (!shared) throw new Error("shared context missing");
  return shared;
}
