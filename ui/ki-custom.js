// Own AI connections in the AI drawer.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
