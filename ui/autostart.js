// The autostart section of the settings drawer.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
