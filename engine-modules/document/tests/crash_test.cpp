namespace doctest {}
