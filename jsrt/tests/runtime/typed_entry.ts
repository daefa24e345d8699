// An extension entry module written in TypeScript: types, an enum and parameter properties
// only exist before the build turns it into JavaScript.
import { op_note } from "ext:core/ops";

interface Greeting {
    readonly text: string;
    times: number;
}

enum Mood {
    Calm = "calm",
    Loud = "loud",
}

class Greeter {
    constructor(private readonly mood: Mood) {}
    greet(greeting: Greeting): string {
        return `${greeting.text.repeat(greeting.times)} (${this.mood})`;
    }
}

const greeting: Greeting = { text: "hi", times: 2 };
op_note(new Greeter(Mood.Loud).greet(greeting));
