fn f(a { a }
