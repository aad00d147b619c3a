// Further languages of the AI drawer's client texts.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
