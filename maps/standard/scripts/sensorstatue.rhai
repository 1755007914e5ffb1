// A statue that greets whoever steps onto it: once placed it says "ready"
// with its own id, and each entity that walks into its sensor hears
// "welcome" with that entity's id.
fn init() {
  this.engine.broadcast_chat_message(entity, `ready ${this.engine.get_entity_id(entity)}`);
}

fn on_trigger_enter(other) {
  this.engine.broadcast_chat_message(this.entity, `welcome ${this.engine.get_entity_id(other)}`);
}
