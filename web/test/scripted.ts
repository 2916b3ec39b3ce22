// A scripted back end: every call waits until the test answers it.
import type { Invoke } from "../src/bridge/commands";

export interface Call {
  name: string;
  args: Record<string, unknown>;
  answer: (value: unknown) => Promise<void>;
  refuse: (text: unknown) => Promise<void>;
}

export function scriptedInvoke() {
  const calls: Call[] = [];
  const untyped = (name: string, args: Record<string, unknown> = {}) =>
    new Promise<unknown>((resolve, reject) => {
      calls.push({
        name,
        args,
        answer: async (value) => {
          resolve(value);
          await settle();
        },
        refuse: async (text) => {
          reject(text);
          await settle();
        },
      });
    });
  // The test answers each call in the command's own form.
  return { invoke: untyped as Invoke, calls };
}

// Lets every queued promise reaction run.
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}
