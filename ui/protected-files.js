// The protected files drawer (pfOpenPanel, pfClosePanel) and its sidebar button.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
