' A negative value that rounds to zero keeps its sign in every field form.
PRINT USING "##.#"; -0.04
PRINT USING "###"; -0.4
PRINT USING "##.##"; -0.001
PRINT USING "+#.#"; -0.04
PRINT USING "#.#-"; -0.04
