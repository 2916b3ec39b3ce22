// One chip of a page's header row (rules: shared/rules.ts).
import type { Chip } from "../shared/rules";

export function HeaderChip({ chip, className }: { chip: Chip; className?: string }) {
  return (
    <span className={"chip" + (className ? " " + className : "")}>
      {chip.dot ? <span className="dot" style={{ background: `var(${chip.dot})` }} /> : null}
      {chip.text}
    </span>
  );
}
