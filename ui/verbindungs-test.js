// Readable texts for failed app connection tests.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
