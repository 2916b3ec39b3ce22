import { useShared } from "../shared/context";
import { queueChip } from "../shared/rules";
import { HeaderChip } from "./HeaderChip";

export function QueueChip() {
  const { snap, connectionLost } = useShared();
  return <HeaderChip chip={queueChip(snap, connectionLost)} />;
}
