'say: narrow
