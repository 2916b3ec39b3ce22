import { useShared } from "../shared/context";

export function QueueChip() {
  const { snap } = useShared();
  return <span className="chip">{"В очереди: " + snap.queue}</span>;
}
