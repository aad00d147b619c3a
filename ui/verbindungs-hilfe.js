// Help texts per catalog entry for an app connection that does not work.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
