// The team tab, registered through TarvoUI.addTab.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
