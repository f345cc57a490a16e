type
type
(G
(i
