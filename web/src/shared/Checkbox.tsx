import type { ReactNode } from "react";

export function Checkbox(props: { label: string; checked: boolean; change: () => void; children?: ReactNode }) {
  return (
    <label className="check">
      <input type="checkbox" checked={props.checked} onChange={props.change} />
      <span>
        {props.label}
        {props.children}
      </span>
    </label>
  );
}
