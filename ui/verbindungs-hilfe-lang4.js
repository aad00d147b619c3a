// Further languages of the connection help texts, merged into the first file.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
