// The host calls functions without running the top level: `this` is its state
// object and keeps every change; variables a function defines stay in the
// host's scope (the newest of each name), and later calls read them by name.
//! no-run
//! call init
//! call tick
//! call tick
//! call add 5
//! call add 1 2
//! call answer
//! call missing
print("the top level never runs");
fn init() {
  this.count = 0;
  let greeting = "hi";
  let ticks = 0;
}
fn tick() {
  this.count += 1;
  ticks += 1;
  let last_tick = this.count;
  print(`${greeting} ${this.count} ${ticks}`);
}
fn add(n) { this.count += n; }
fn answer() { 42 }
