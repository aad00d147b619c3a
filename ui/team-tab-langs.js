// The team tab's texts in further languages.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
