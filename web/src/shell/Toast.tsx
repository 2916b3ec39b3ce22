// The message line: one message at a time, announced politely.
export function Toast({ text }: { text: string }) {
  return (
    <div role="status" aria-live="polite" className="toast-region">
      {text ? <div className="toast">{text}</div> : null}
    </div>
  );
}
