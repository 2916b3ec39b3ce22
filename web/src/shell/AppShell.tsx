// The frame around the pages: snapshot, events, navigation, banners, the
// message line and the install overlay.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { installUpdate, type Bridge } from "../bridge/bridge";
import { errorText } from "../bridge/failures";
import type { SnapshotStore } from "../state/store";
import type { MarketplaceStatus, Settings, UpdateInfo } from "../bridge/types";
import { ConnectionBanner, InstallOverlay, TestModeBanner, UpdateBanner, UpdateProblemBanner } from "./Banners";
import { SharedContext, type Shared, type ViewId } from "../shared/context";
import { Navigation } from "./Navigation";
import { FailureScreen, LoadingScreen } from "./Screens";
import { Toast } from "./Toast";
import { ViewContent } from "./ViewContent";

export const TOAST_MS = 4000;

function useToast() {
  const [text, setText] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const toast = useCallback((message: string) => {
    clearTimeout(timer.current);
    setText(message);
    timer.current = setTimeout(() => setText(""), TOAST_MS);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return { text, toast };
}

// The four events, subscribed once for the life of the shell.
function useEvents(bridge: Bridge, store: SnapshotStore, raiseTick: () => void) {
  useEffect(() => {
    const statsChanged = () => {
      raiseTick();
      void store.refresh();
    };
    const stops = [
      bridge.listen("status", ({ payload }) => store.applyStatus(payload.marketplace, payload.status)),
      bridge.listen("queue", ({ payload }) => store.applyQueue(payload)),
      bridge.listen("update", ({ payload }) => store.applyUpdate(payload)),
      bridge.listen("stats-changed", statsChanged),
    ];
    // Events before the stream opened, or while it was down, were not seen.
    const forget = bridge.onStreamReady(statsChanged);
    const forgetLost = bridge.onStreamLost(() => store.markLost());
    const forgetGone = bridge.onProgramGone(() => store.markGone());
    return () => {
      forget();
      forgetLost();
      forgetGone();
      for (const stop of stops) void stop.then((s) => s()).catch(() => {});
    };
  }, [bridge, store, raiseTick]);
}

// Both marketplace statuses are part of the snapshot's form; without one
// the page cannot be built and the crash card shows.
function requireStatuses(status: Record<string, MarketplaceStatus> | undefined) {
  for (const marketplace of ["wb", "ozon"]) {
    if (!status?.[marketplace]) throw new Error(`the snapshot has no status.${marketplace}`);
  }
}

export function AppShell({ bridge, store }: { bridge: Bridge; store: SnapshotStore }) {
  const { snap, loadError, shown, lost, gone } = useSyncExternalStore(store.subscribe, store.getState);
  const [view, setView] = useState<ViewId>("wb");
  const [statsTick, setStatsTick] = useState(0);
  const [dismissed, setDismissed] = useState("");
  const [problemRead, setProblemRead] = useState(false);
  const [installing, setInstalling] = useState(false);
  const { text: toastText, toast } = useToast();
  const raiseTick = useCallback(() => setStatsTick((tick) => tick + 1), []);

  useEffect(() => void store.refresh(), [store]);
  useEvents(bridge, store, raiseTick);

  const run = useCallback(
    async (action: Promise<unknown>, success?: string) => {
      try {
        await action;
        if (success) toast(success);
        return true;
      } catch (failure) {
        toast(errorText(failure));
        return false;
      }
    },
    [toast],
  );

  const shared = useMemo<Shared | null>(
    () =>
      snap && shown
        ? {
            snap,
            connectionLost: lost,
            programGone: gone,
            refresh: store.refresh,
            statsTick,
            toast,
            go: setView,
            run,
            settings: shown,
            save: (change: Partial<Settings>) => run(store.save(change)),
            fetchState: () => store.fetchState(),
            invoke: bridge.invoke,
            latest: () => store.getState().snap ?? snap,
            setUpdate: (update: UpdateInfo | null) => store.applyUpdate(update),
          }
        : null,
    [snap, lost, gone, shown, statsTick, toast, run, store, bridge],
  );

  if (!shared) {
    return loadError ? <FailureScreen error={loadError} retry={() => void store.refresh()} /> : <LoadingScreen />;
  }

  requireStatuses(shared.snap.status);
  const install = async () => {
    if (!shared.snap.update?.ready) return;
    setInstalling(true);
    if (!(await run(installUpdate(bridge.invoke)))) setInstalling(false);
  };
  const overlay = installing && snap?.update ? snap.update : null;

  return (
    <SharedContext.Provider value={shared}>
      <div className="app" inert={overlay !== null}>
        <Navigation view={view} version={shared.snap.version} go={setView} />
        <main className="main">
          <ConnectionBanner />
          {/* While the program does not answer, every control that would ask it is off. */}
          <fieldset className="frame-set" disabled={lost}>
            <TestModeBanner />
            <UpdateProblemBanner read={problemRead} markRead={() => setProblemRead(true)} />
            <UpdateBanner dismissed={dismissed} dismiss={setDismissed} installing={installing} install={() => void install()} />
            <div className="content">
              <ViewContent key={view} view={view} />
            </div>
          </fieldset>
        </main>
      </div>
      <Toast text={toastText} />
      {overlay && <InstallOverlay update={overlay} />}
    </SharedContext.Provider>
  );
}
