// A module: its exported constants and its functions are reached as helpers::NAME.
export const GREETING = "hello";
let hidden = 5;
export let counted = hidden * 2;
fn double(x) { x * 2 }
fn greet(name) { `${global::GREETING}, ${name}` }
private fn secret() { 42 }
print("helpers loaded");
