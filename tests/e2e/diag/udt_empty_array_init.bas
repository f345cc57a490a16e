type Pt
end type
dim a(2,1) as Pt = (),
