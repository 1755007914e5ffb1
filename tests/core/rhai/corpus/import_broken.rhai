import "broken" as b;
