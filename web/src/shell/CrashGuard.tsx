// Any failure while the page is built or redrawn replaces the window with
// the crash card; the failure goes to the console with its component trace.
import { Component, type ErrorInfo, type ReactNode } from "react";

interface State {
  failure: unknown;
  crashed: boolean;
}

export function failureDetails(failure: unknown): string {
  if (typeof failure === "object" && failure !== null && "message" in failure) {
    const message = (failure as { message: unknown }).message;
    if (message !== undefined && message !== "") return String(message);
  }
  return String(failure);
}

export class CrashGuard extends Component<{ children: ReactNode }, State> {
  state: State = { failure: null, crashed: false };

  static getDerivedStateFromError(failure: unknown): State {
    return { failure, crashed: true };
  }

  componentDidCatch(failure: unknown, info: ErrorInfo): void {
    console.error("Uncaught application error", failure, info.componentStack);
  }

  render(): ReactNode {
    if (!this.state.crashed) return this.props.children;
    return (
      <div className="fatal-screen">
        <div className="card fatal-card">
          <h1>Морвейн не смогла открыть экран</h1>
          <p className="muted">Настройки и история не удалены. Перезапустите интерфейс и повторите действие.</p>
          <div className="row">
            <button type="button" className="btn pri" onClick={() => window.location.reload()}>
              Перезапустить
            </button>
          </div>
          <details>
            <summary>Техническая информация</summary>
            <pre className="selectable">{failureDetails(this.state.failure)}</pre>
          </details>
        </div>
      </div>
    );
  }
}
