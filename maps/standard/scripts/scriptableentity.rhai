// The bundled scriptable entity's script: the object stands where the map puts
// it and reacts to nothing yet.
fn init() {
}
