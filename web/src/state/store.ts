// The page's one copy of the back end's snapshot, and the settings saves.
//
// Whole-state answers (get_state, save_settings) replace the snapshot, but an
// answer to a request sent before the one whose answer is already applied is
// dropped: it would bring back older settings. Saves go out one at a time, in
// order; each is built when it is sent, from the snapshot as it then is, with
// its own change over it, so a second change never resends the first key's
// old value. What the controls show is the snapshot with the waiting changes
// over it.
//
// An event (status, queue, update) may come after a request was sent and
// before its answer, which the program may have made before the event: the
// event's value stays over the answers to requests sent before it.
import type { Invoke } from "../bridge/commands";
import { errorText } from "../bridge/failures";
import type { MarketplaceStatus, Settings, UiState, UpdateInfo } from "../bridge/types";

export interface StoreState {
  snap: UiState | null;
  loadError: string;
  // The settings as the page shows them: the snapshot's with waiting changes.
  shown: Settings | null;
  // The event stream was lost and no snapshot has arrived since: the
  // statuses shown may be long out of date.
  lost: boolean;
  // While lost: the program's address refuses connections, so it has ended
  // and this page will not reach it again.
  gone: boolean;
}

interface QueuedSave {
  change: Partial<Settings>;
  resolve: (state: UiState) => void;
  reject: (failure: unknown) => void;
}

export class SnapshotStore {
  private state: StoreState = { snap: null, loadError: "", shown: null, lost: false, gone: false };
  private readonly listeners = new Set<() => void>();
  private sent = 0;
  private applied = 0;
  private readonly saves: QueuedSave[] = [];
  private saving = false;
  // Each member an event set last, with the count of requests sent by then.
  private readonly fromEvents = new Map<string, { sentBefore: number; apply: (snap: UiState) => UiState }>();

  constructor(private readonly invoke: Invoke) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): StoreState => this.state;

  // get_state whose answer replaces the snapshot unless it is overtaken; the
  // failure goes to the caller.
  async fetchState(): Promise<UiState> {
    const request = ++this.sent;
    const answer = await this.invoke("get_state");
    this.applyWhole(request, answer);
    return answer;
  }

  // get_state whose failure becomes the load error (shown only before the
  // first snapshot).
  refresh = async (): Promise<void> => {
    try {
      await this.fetchState();
    } catch (failure) {
      this.update({ loadError: errorText(failure) });
    }
  };

  save = (change: Partial<Settings>): Promise<UiState> =>
    new Promise((resolve, reject) => {
      this.saves.push({ change, resolve, reject });
      this.update({});
      void this.sendSaves();
    });

  markLost(): void {
    this.update({ lost: true });
  }

  markGone(): void {
    this.update({ lost: true, gone: true });
  }

  applyStatus(marketplace: string, status: MarketplaceStatus): void {
    this.applyEvent("status." + marketplace, (snap) => ({ ...snap, status: { ...snap.status, [marketplace]: status } }));
  }

  applyQueue(queue: number): void {
    this.applyEvent("queue", (snap) => ({ ...snap, queue }));
  }

  applyUpdate(update: UpdateInfo | null): void {
    this.applyEvent("update", (snap) => ({ ...snap, update }));
  }

  private applyEvent(member: string, apply: (snap: UiState) => UiState): void {
    this.fromEvents.set(member, { sentBefore: this.sent, apply });
    const snap = this.state.snap;
    if (snap) this.update({ snap: apply(snap) });
  }

  private async sendSaves(): Promise<void> {
    if (this.saving) return;
    this.saving = true;
    while (this.saves.length) {
      const next = this.saves[0]!;
      const snap = this.state.snap;
      try {
        if (!snap) throw new Error("Нет данных программы");
        const request = ++this.sent;
        const answer = await this.invoke("save_settings", {
          settings: { ...snap.settings, ...next.change },
        });
        this.saves.shift();
        this.applyWhole(request, answer);
        next.resolve(answer);
      } catch (failure) {
        this.saves.shift();
        this.update({});
        next.reject(failure);
      }
    }
    this.saving = false;
  }

  private applyWhole(request: number, answer: UiState): void {
    // Even an overtaken answer shows that the program answers again.
    if (request < this.applied) return this.update({ lost: false, gone: false });
    this.applied = request;
    let snap = answer;
    for (const [member, event] of this.fromEvents) {
      if (request <= event.sentBefore) snap = event.apply(snap);
      else this.fromEvents.delete(member); // asked for after the event: the answer has it
    }
    this.update({ snap, loadError: "", lost: false, gone: false });
  }

  private update(part: Partial<StoreState>): void {
    const next = { ...this.state, ...part };
    const snap = next.snap;
    next.shown = snap ? this.saves.reduce((s, q) => ({ ...s, ...q.change }), snap.settings) : null;
    this.state = next;
    for (const listener of this.listeners) listener();
  }
}
