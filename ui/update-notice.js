// The version section of the settings drawer, the last one.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
